/*
 * Maps each posting event to a document type and a pattern of journal lines, and fills that
 * pattern with an event's accounts and amounts. build_rules makes the table once, posting_rule
 * picks a row by the event's position in the enum, and planned_lines turns the row's lines into
 * JournalLine values. Nothing is stored here, and nothing checks that debits equal credits: that
 * rests on the rules' shape and on net being taxable plus vat where a rule uses all three.
 */
#include "ledger/posting_rules.hpp"

#include <fmt/format.h>

#include "ledger/chart_of_accounts.hpp"

namespace pelvaro::ledger {
namespace {

using E = PostingEvent;
// Short names for the debit flag, so that a row of the table reads as account, side, part and
// text.
constexpr bool D = true;
constexpr bool C = false;

// money and counter leave the code empty because the account is known only when an event is
// planned; fixed carries its code in the rule. The texts are kept as views, so they must outlive
// the table, as string literals do.
RuleLine money(bool debit, Part part, std::string_view text) { return {Slot::Money, "", debit, part, text}; }
RuleLine counter(bool debit, Part part, std::string_view text) { return {Slot::Counter, "", debit, part, text}; }
RuleLine fixed(std::string_view code, bool debit, Part part, std::string_view text) {
  return {Slot::Fixed, code, debit, part, text};
}

std::vector<PostingRule> build_rules() {
  // The rows must stand in the order of PostingEvent, since posting_rule finds them by index and
  // does not look at the event field. A new event goes at the same position in both, or the events
  // after it would post by a neighbour's rule. Within a row, the order of the lines is the order
  // they get in the entry.
  return {
      {E::Sale, "SATIS",
       {money(D, Part::Net, "Satış Tahsilatı"), fixed(kSalesAccount, C, Part::Taxable, "Satış Hasılatı"),
        fixed(kOutputVatAccount, C, Part::Vat, "Satış KDV'si")}},
      {E::InvoiceSale, "FATURA",
       {counter(D, Part::Net, "Fatura Borcu"), fixed(kSalesAccount, C, Part::Taxable, "Satış Hasılatı"),
        fixed(kOutputVatAccount, C, Part::Vat, "Fatura KDV'si")}},
      {E::InvoicePurchase, "FATURA",
       {fixed(kGoodsAccount, D, Part::Taxable, "Mal Girişi"), fixed(kInputVatAccount, D, Part::Vat, "İndirilecek KDV"),
        counter(C, Part::Net, "Fatura Alacağı")}},
      {E::GibIssue, "FATURA",
       {counter(D, Part::Net, "Fatura Borcu"), fixed(kSalesAccount, C, Part::Taxable, "Satış Hasılatı"),
        fixed(kOutputVatAccount, C, Part::Vat, "GİB KDV")}},
      {E::Collection, "TAHSILAT", {money(D, Part::Net, "Tahsilat"), counter(C, Part::Net, "Tahsilat")}},
      {E::Payment, "TEDIYE", {counter(D, Part::Net, "Ödeme"), money(C, Part::Net, "Ödeme")}},
      {E::Expense, "TEDIYE",
       {fixed(kGeneralExpensesAccount, D, Part::Taxable, "Masraf"), fixed(kInputVatAccount, D, Part::Vat, "Masraf KDV'si"),
        money(C, Part::Net, "Masraf Ödemesi")}},
      {E::Transfer, "MAHSUP", {money(D, Part::Net, "Virman Giriş"), counter(C, Part::Net, "Virman Çıkış")}},
      {E::ChequeReceived, "TAHSILAT",
       {fixed(kChequesReceivedAccount, D, Part::Net, "Çek/Senet Girişi"), counter(C, Part::Net, "Çek/Senet Girişi")}},
      {E::ChequeReturned, "MAHSUP",
       {counter(D, Part::Net, "Çek/Senet İadesi"), fixed(kChequesReceivedAccount, C, Part::Net, "Çek/Senet İadesi")}},
      {E::ChequeCollected, "TAHSILAT",
       {money(D, Part::Net, "Çek/Senet Tahsilatı"), fixed(kChequesReceivedAccount, C, Part::Net, "Çek/Senet Tahsilatı")}},
      {E::ChequeUncollected, "MAHSUP",
       {fixed(kChequesReceivedAccount, D, Part::Net, "Çek/Senet Tahsilat İptali"),
        money(C, Part::Net, "Çek/Senet Tahsilat İptali")}},
      {E::NoteGiven, "TEDIYE",
       {counter(D, Part::Net, "Çek/Senet Çıkışı"), fixed(kChequesGivenAccount, C, Part::Net, "Çek/Senet Çıkışı")}},
      {E::NoteReturned, "MAHSUP",
       {fixed(kChequesGivenAccount, D, Part::Net, "Çek/Senet İadesi"), counter(C, Part::Net, "Çek/Senet İadesi")}},
      {E::NotePaid, "TEDIYE",
       {fixed(kChequesGivenAccount, D, Part::Net, "Çek/Senet Ödemesi"), money(C, Part::Net, "Çek/Senet Ödemesi")}},
      {E::NoteUnpaid, "MAHSUP",
       {money(D, Part::Net, "Çek/Senet Ödeme İptali"), fixed(kChequesGivenAccount, C, Part::Net, "Çek/Senet Ödeme İptali")}},
      {E::OpeningDebit, "ACILIS",
       {counter(D, Part::Net, "Açılış Bakiyesi"), fixed(kCapitalAccount, C, Part::Net, "Açılış Bakiyesi")}},
      {E::OpeningCredit, "ACILIS",
       {fixed(kCapitalAccount, D, Part::Net, "Açılış Bakiyesi"), counter(C, Part::Net, "Açılış Bakiyesi")}},
      {E::DebitNote, "MAHSUP",
       {counter(D, Part::Net, "Borç Dekontu"), fixed(kOtherIncomeAccount, C, Part::Net, "Borç Dekontu")}},
      {E::CreditNote, "MAHSUP",
       {fixed(kOtherExpenseAccount, D, Part::Net, "Alacak Dekontu"), counter(C, Part::Net, "Alacak Dekontu")}},
      {E::ChequeEndorsed, "MAHSUP",
       {counter(D, Part::Net, "Çek/Senet Cirosu"), fixed(kChequesReceivedAccount, C, Part::Net, "Çek/Senet Cirosu")}},
      {E::EndorsementReturned, "MAHSUP",
       {fixed(kChequesReceivedAccount, D, Part::Net, "Çek/Senet Ciro İadesi"),
        counter(C, Part::Net, "Çek/Senet Ciro İadesi")}},
      {E::PartyMoved, "MAHSUP", {counter(D, Part::Net, "Cari Tür Değişikliği"), money(C, Part::Net, "Cari Tür Değişikliği")}},
  };
}

std::int64_t amount_of(const PostingInput& in, Part part) {
  switch (part) {
    case Part::Taxable: return in.taxable;
    case Part::Vat: return in.vat;
    // Net leaves the switch and is returned below, so the function has a return on every path.
    case Part::Net: break;
  }
  return in.net;
}

}  // namespace

const std::vector<PostingRule>& posting_rules() {
  // Initialized on the first call and never changed, so references to a rule stay valid while the
  // program runs.
  static const std::vector<PostingRule> rules = build_rules();
  return rules;
}

// at() checks the index, so an event past the last row throws std::out_of_range instead of reading
// beyond the table.
const PostingRule& posting_rule(PostingEvent event) { return posting_rules().at(static_cast<std::size_t>(event)); }

std::vector<JournalLine> planned_lines(const PostingInput& in) {
  std::vector<JournalLine> lines;
  // A Sale with net 12000, taxable 10000 and vat 2000 gives three lines: the money account debited
  // 12000, the sales account credited 10000 and the output VAT account credited 2000. With vat 0
  // and taxable 12000 it gives the first two only, 12000 on each side.
  for (const RuleLine& r : posting_rule(in.event).lines) {
    const std::int64_t amount = amount_of(in, r.part);
    // Only a VAT line is dropped at 0; a net or taxable line of 0 is still written, so the caller
    // decides whether an event without an amount is posted at all.
    if (r.part == Part::Vat && amount == 0) continue;
    JournalLine l;
    // A fixed line takes its name from the chart of accounts. The other two slots take the
    // caller's name when there is one, such as a current account's own, and fall back to the
    // chart's name for the code.
    switch (r.slot) {
      case Slot::Fixed:
        l.account_code = std::string(r.code);
        l.account_name = std::string(account_name(r.code));
        break;
      case Slot::Money:
        l.account_code = in.money_account;
        l.account_name = in.money_name.empty() ? std::string(account_name(in.money_account)) : in.money_name;
        break;
      case Slot::Counter:
        l.account_code = in.counter_account;
        l.account_name = in.counter_name.empty() ? std::string(account_name(in.counter_account)) : in.counter_name;
        break;
    }
    (r.debit ? l.debit : l.credit) = amount;
    // The side not assigned above keeps its default of 0, so each line has an amount on one side
    // at most. The reference is appended even when it is empty, which leaves the text ending in a
    // colon and a space.
    l.description = fmt::format("{}: {}", r.text, in.reference);
    lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace pelvaro::ledger
