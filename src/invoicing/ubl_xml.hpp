#pragma once
// The UBL-TR 2.1 text of an e-Archive invoice (customization TR1.2): one
// fixed layout (four spaces a level, the namespace declarations of the root
// lined up under the first, each line ending in a line feed), so that the
// same document always gives the same bytes and the same digest.
#include <string>
#include <string_view>

#include "invoicing/earchive_document.hpp"

namespace pelvaro::invoicing {

// The XML text of the document. Never fails and is always well-formed.
std::string build_ubl_tr_invoice_xml(const EArchiveDocument& doc);

// One text value made safe for the document: characters XML 1.0 does not
// allow (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, bytes that are not UTF-8) are dropped; then "&", "<", ">",
// '"' and "'" become entities, the ampersand first.
std::string escape_xml_text(std::string_view text);

// "1234.56", "0.07", "-0.05": the amount of a kuruş value, exact.
std::string ubl_amount_text(std::int64_t kurus);

// The PaymentMeansCode of a payment method (trimmed, upper-cased), from the
// ledger's table of payment methods: "10" for CASH, "48" for CARD,
// CREDIT_CARD and POS, "42" for QR and BANK, "1" for VERESIYE, MIXED and any
// other text.
std::string_view ubl_payment_means_code(std::string_view payment_method);

}  // namespace pelvaro::invoicing
