#include "accounting/cheques.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/unique_refusal.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/document_steps.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::array<std::string_view, 6> kStatuses = {"PORTFOLIO", "COLLECTED", "PAID",
                                                       "BOUNCED",   "ENDORSED",  "CANCELLED"};

bool settled(std::string_view status) { return status == "PAID" || status == "COLLECTED"; }

struct ChequeHead {
  std::int64_t amount = 0;
  std::string direction;
  std::string status;
  std::optional<std::string> account_id;
  std::string portfolio_no;
};

[[nodiscard]] db::DbResult<ChequeHead> cheque_status_row(db::Connection& conn, const std::string& id) {
  return queries::or_not_found(queries::query_row(conn,
                            "SELECT amount, UPPER(COALESCE(doc_direction, 'INCOMING')), "
                            "UPPER(COALESCE(status, 'PORTFOLIO')), account_id, portfolio_no "
                            "FROM cheques_promissory WHERE id = ?1",
                            [](const queries::Row& r) -> db::DbResult<ChequeHead> {
                              ChequeHead h;
                              h.amount = TRY(r.integer(0));
                              h.direction = TRY(r.text(1));
                              h.status = TRY(r.text(2));
                              h.account_id = TRY(r.opt_text(3));
                              h.portfolio_no = TRY(r.text(4));
                              return h;
                            },
                            id),
                               fmt::format("Çek/senet bulunamadı: {}", id));
}

// The account the document's settling posting moved money in: the latest
// movement of the document whose type is the settling one. None when it was
// settled without money moving.
[[nodiscard]] db::DbResult<std::optional<std::string>> settling_account(db::Connection& conn, const std::string& id,
                                                                      bool outgoing) {
  return queries::or_absent(queries::query_row(
      conn,
      "SELECT account_id FROM cash_bank_transactions WHERE reference_id = ?1 AND trans_type = ?2 "
      "ORDER BY created_at DESC, rowid DESC LIMIT 1",
      queries::text_column, id, std::string(outgoing ? "EXPENSE" : "INCOME")));
}

struct Posting {
  std::int64_t delta;
  const char* trans_type;
  const char* text;
  ledger::PostingEvent event;
};

// Incoming documents bring money in when settled; outgoing ones take it out.
// Leaving the settled side reverses the posting.
Posting posting_for(bool outgoing, bool now_settled, std::int64_t amount) {
  using E = ledger::PostingEvent;
  if (!outgoing)
    return now_settled ? Posting{amount, "INCOME", "Çek/Senet Tahsilat Girişi", E::ChequeCollected}
                       : Posting{-amount, "EXPENSE", "Çek/Senet Tahsilat İptali", E::ChequeUncollected};
  return now_settled ? Posting{-amount, "EXPENSE", "Çek/Senet Ödeme Çıkışı", E::NotePaid}
                     : Posting{amount, "INCOME", "Çek/Senet Ödeme İptali", E::NoteUnpaid};
}

// A bounced or cancelled document no longer stands for the account's money.
bool returned(std::string_view status) { return status == "BOUNCED" || status == "CANCELLED"; }

// The journal account a document posts against: its current account's, or
// the clearing account when it has none.
struct Party {
  std::string code;
};

[[nodiscard]] db::DbResult<Party> party_of(db::Connection& conn, const std::optional<std::string>& account_id) {
  if (!account_id) return Party{std::string(ledger::kClearingAccount)};
  const auto type = TRY(queries::or_not_found(
      queries::query_row(conn, "SELECT COALESCE(account_type, 'CUSTOMER') FROM accounts WHERE id = ?1",
                         queries::text_column, *account_id),
      queries::unknown_account_text(*account_id)));
  return Party{std::string(ledger::party_journal_account(type))};
}

// The document on its account's statement (incoming: the customer's debt
// falls; outgoing: the supplier's claim falls), or its reversal, with the
// journal's entry of the same. A document without an account posts its
// entry against the clearing account, so that 101 and 103 hold every
// document in the portfolio.
[[nodiscard]] db::DbResult<void> post_document(db::Connection& conn, const std::string& id, const ChequeHead& doc,
                                               bool reversal, std::int64_t now) {
  const bool outgoing = doc.direction == "OUTGOING";
  const Party party = TRY(party_of(conn, doc.account_id));
  // Incoming lowers the account like a collection, outgoing raises it like a
  // payment; the reversal does the opposite.
  const bool credit = outgoing == reversal;
  const char* text = reversal ? "Çek/Senet İadesi" : outgoing ? "Çek/Senet Çıkışı" : "Çek/Senet Girişi";
  using E = ledger::PostingEvent;
  ledger::DocumentStep step;
  step.event = outgoing ? (reversal ? E::NoteReturned : E::NoteGiven) : (reversal ? E::ChequeReturned : E::ChequeReceived);
  step.document_id = id;
  step.portfolio_no = doc.portfolio_no;
  step.amount = doc.amount;
  step.party_account = party.code;
  step.account_id = doc.account_id;
  step.line_type = reversal ? "ÇEK/SENET İADE" : "ÇEK/SENET";
  step.credit = credit;
  step.text = text;
  step.now = now;
  return ledger::post_document_step(conn, step);
}

// A document without an account recorded before its receipt was posted
// (no entry refers to it) gets that entry before it moves: no step may
// take out of 101 or 103 what was never put in.
[[nodiscard]] db::DbResult<void> post_missing_receipt(db::Connection& conn, const std::string& id,
                                                      const ChequeHead& doc, std::int64_t now) {
  if (doc.account_id) return {};
  const bool posted = TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM journal_entries WHERE reference_id = ?1)",
                                             queries::boolean_column, id));
  if (posted) return {};
  ChequeHead received = doc;
  received.status = "PORTFOLIO";
  // A document already bounced or cancelled stood nowhere: nothing to bring in.
  if (returned(doc.status)) return {};
  return post_document(conn, id, received, false, now);
}

constexpr std::string_view kEndorsedLine = "ÇEK/SENET CİRO";
constexpr std::string_view kEndorsementBackLine = "ÇEK/SENET CİRO İADE";

// The current account a standing endorsement of the document went to: the
// one whose endorsement lines outnumber their returns. None: it went
// against the clearing account.
[[nodiscard]] db::DbResult<std::optional<std::string>> endorsee(db::Connection& conn, const std::string& id) {
  return queries::or_absent(queries::query_row(
      conn,
      "SELECT account_id FROM account_transactions WHERE reference_id = ?1 AND doc_type IN (?2, ?3) "
      "GROUP BY account_id HAVING SUM(doc_type = ?2) > SUM(doc_type = ?3) LIMIT 1",
      queries::text_column, id, kEndorsedLine, kEndorsementBackLine));
}

// An endorsement passes an incoming document to `to` (the supplier's claim
// falls: 320 ← 101), or to the clearing account; taking it back does the
// opposite on the same account.
[[nodiscard]] db::DbResult<void> post_endorsement(db::Connection& conn, const std::string& id, const ChequeHead& doc,
                                                  const std::optional<std::string>& to, bool back, std::int64_t now) {
  const Party party = TRY(party_of(conn, to));
  ledger::DocumentStep step;
  step.event = back ? ledger::PostingEvent::EndorsementReturned : ledger::PostingEvent::ChequeEndorsed;
  step.document_id = id;
  step.portfolio_no = doc.portfolio_no;
  step.amount = doc.amount;
  step.party_account = party.code;
  step.account_id = to;
  step.line_type = std::string(back ? kEndorsementBackLine : kEndorsedLine);
  step.credit = back;
  step.text = back ? "Çek/Senet Ciro İadesi" : "Çek/Senet Cirosu";
  step.now = now;
  return ledger::post_document_step(conn, step);
}

}  // namespace

std::string normalize_cheque_direction(const std::string& text) {
  return platform::normalize_kind(text) == "OUTGOING" ? "OUTGOING" : "INCOMING";
}

std::string normalize_cheque_type(const std::string& text) {
  return platform::normalize_kind(text) == "PROMISSORY" ? "PROMISSORY" : "CHEQUE";
}

std::optional<std::string> normalize_cheque_status(const std::string& text) {
  std::string status = platform::normalize_kind(text);
  for (auto s : kStatuses)
    if (status == s) return status;
  return std::nullopt;
}

std::expected<std::string, std::string> erp_create_cheque(const db::DbState& db, const CreateChequePayload& p) {
  if (p.amount < 1) return std::unexpected(std::string("Çek tutarı sıfırdan büyük olmalıdır"));
  CreateChequePayload doc = p;
  doc.doc_direction = normalize_cheque_direction(p.doc_direction);
  doc.doc_type = normalize_cheque_type(p.doc_type);
  doc.portfolio_no = platform::trim(p.portfolio_no);
  if (doc.account_id) {
    doc.account_id = platform::trim(*doc.account_id);
    if (doc.account_id->empty()) doc.account_id.reset();
  }
  std::string id = fmt::format("chk-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  auto done = db.write([doc = std::move(doc), id](db::Connection& c) -> db::DbResult<std::string> {
    // An unknown account is the user's mistake: said in words, not as the
    // foreign key's refusal.
    if (doc.account_id) TRY_VOID(queries::require_known_account(c, *doc.account_id));
    TRY_VOID(db::tell_unique(
        db::execute(c,
                    "INSERT INTO cheques_promissory (id, doc_direction, doc_type, portfolio_no, due_date, amount, "
                    "bank_name, branch_name, drawer, account_id, status, created_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'PORTFOLIO', ?11)",
                    id, doc.doc_direction, doc.doc_type, doc.portfolio_no, doc.due_date, doc.amount, doc.bank_name,
                    doc.branch_name, doc.drawer, doc.account_id, platform::unix_now()),
        "cheques_promissory.portfolio_no", "Bu portföy numarası başka bir çek/senette kayıtlı", doc.portfolio_no));
    ChequeHead head{doc.amount, doc.doc_direction, "PORTFOLIO", doc.account_id, doc.portfolio_no};
    TRY_VOID(post_document(c, id, head, false, platform::unix_now()));
    return id;
  });
  if (!done) return std::unexpected(done.error().display());
  return std::move(*done);
}

std::expected<std::string, std::string> erp_update_cheque_status(const db::DbState& db, const std::string& id,
                                                                 const std::string& new_status,
                                                                 const std::optional<std::string>& cash_bank_account_id,
                                                                 const std::optional<std::string>& endorsee_account_id) {
  auto status = normalize_cheque_status(new_status);
  if (!status) return std::unexpected(fmt::format("Geçersiz çek/senet durumu: {}", new_status));
  std::optional<std::string> endorsee_id;
  if (endorsee_account_id && !platform::is_blank(*endorsee_account_id)) endorsee_id = platform::trim(*endorsee_account_id);
  auto done = db.write([id, status = std::move(*status), cash_bank_account_id, endorsee_id](db::Connection& c) {
    return update_cheque_status_job(c, id, status, cash_bank_account_id, endorsee_id);
  });
  if (!done) return std::unexpected(done.error().display());
  return std::move(*done);
}

namespace {
// The money of a document crossing the settled side, and its entry.
[[nodiscard]] db::DbResult<void> move_money(db::Connection& conn, const std::string& id, const ChequeHead& head,
                                            bool now_settled, const std::optional<std::string>& cash_bank_account_id,
                                            std::int64_t now);
}  // namespace

db::DbResult<std::string> update_cheque_status_job(db::Connection& conn, const std::string& id,
                                                   const std::string& status,
                                                   const std::optional<std::string>& cash_bank_account_id,
                                                   const std::optional<std::string>& endorsee_account_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  ChequeHead head = TRY(cheque_status_row(conn, id));
  const bool endorse = status == "ENDORSED";
  if (endorse && head.direction == "OUTGOING")
    return std::unexpected(db::DbError::validation("Yalnızca alınan çek/senet ciro edilebilir"));
  if (endorse && endorsee_account_id) TRY_VOID(queries::require_known_account(conn, *endorsee_account_id));
  if (head.status == status) {
    TRY_VOID(db::commit_transaction(tx));
    return id;
  }
  TRY_VOID(db::execute(conn, "UPDATE cheques_promissory SET status = ?1 WHERE id = ?2", status, id));
  TRY_VOID(post_missing_receipt(conn, id, head, now));
  // Leaving an endorsement brings the document back into the portfolio
  // first; entering one goes there first. The steps between run as from
  // and to the portfolio.
  if (head.status == "ENDORSED" && head.direction != "OUTGOING") {
    TRY_VOID(post_endorsement(conn, id, head, TRY(endorsee(conn, id)), true, now));
    head.status = "PORTFOLIO";
  }
  const std::string target = endorse ? std::string("PORTFOLIO") : status;
  const bool now_settled = settled(target);
  if (settled(head.status) != now_settled) TRY_VOID(move_money(conn, id, head, now_settled, cash_bank_account_id, now));
  // Bounced or cancelled: the account gets its debt (or its claim) back;
  // coming back from there posts the document again.
  if (returned(head.status) != returned(target)) TRY_VOID(post_document(conn, id, head, returned(target), now));
  if (endorse) TRY_VOID(post_endorsement(conn, id, head, endorsee_account_id, false, now));
  TRY_VOID(db::commit_transaction(tx));
  return id;
}

namespace {

[[nodiscard]] db::DbResult<void> move_money(db::Connection& conn, const std::string& id, const ChequeHead& head,
                                            bool now_settled, const std::optional<std::string>& cash_bank_account_id,
                                            std::int64_t now) {
  // Settling moves money in the requested account, else the flagged default;
  // leaving the settled side moves it back out of the account the settling
  // posting used, whatever is requested now. Settling without an account is
  // refused: the document would leave 101 (or 103) with its money nowhere.
  // Leaving a settlement that moved no money (an older file's) moves none.
  const bool outgoing = head.direction == "OUTGOING";
  const auto account = now_settled ? TRY(choose_cash_bank_account(conn, cash_bank_account_id.value_or(std::string())))
                                   : TRY(settling_account(conn, id, outgoing));
  if (!account && now_settled)
    return std::unexpected(db::DbError::validation(outgoing ? "Ödemenin çıkacağı kasa/banka hesabı seçilmelidir"
                                                            : "Tahsilatın gireceği kasa/banka hesabı seçilmelidir"));
  if (!account) return {};

  if (head.amount == std::numeric_limits<std::int64_t>::min())
    return std::unexpected(db::DbError::validation("Kasa/banka bakiye taşması"));
  const Posting post = posting_for(outgoing, now_settled, head.amount);
  return ledger::post_document_settlement(conn, {post.event, id, head.portfolio_no, head.amount, *account,
                                                 post.trans_type, post.delta, post.text, now});
}

}  // namespace

}  // namespace pelvaro::accounting
