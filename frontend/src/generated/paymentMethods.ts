// Generated from the ledger's table of payment methods (src/ledger/payment_methods.cpp)
// by `pelvaro-cli payment-methods-ts > frontend/src/generated/paymentMethods.ts`; do not edit it by hand.

export interface PaymentMethodInfo {
  readonly code: string;
  readonly label: string;
  // The method within a sentence.
  readonly words: string;
  // The key of its till button; empty: not offered at the till.
  readonly tillKey: string;
}

// Every method a sale may name.
export const PAYMENT_METHODS = [
  { code: "CASH", label: "Nakit", words: "nakit", tillKey: "2" },
  { code: "CARD", label: "Kredi Kartı", words: "kredi kartı", tillKey: "1" },
  { code: "QR", label: "Karekod / FAST", words: "QR / havale", tillKey: "3" },
  { code: "VERESIYE", label: "Veresiye", words: "veresiye", tillKey: "4" },
  { code: "BANK", label: "Banka / FAST", words: "havale", tillKey: "" },
  { code: "POS", label: "POS", words: "kredi kartı", tillKey: "" },
  { code: "CREDIT_CARD", label: "Kredi Kartı", words: "kredi kartı", tillKey: "" },
  { code: "MIXED", label: "Karma Ödeme", words: "karma ödeme", tillKey: "" },
] as const satisfies readonly PaymentMethodInfo[];

// The till's payment buttons, in the order of their keys.
export const TILL_METHODS = [
  { code: "CARD", label: "Kredi Kartı", words: "kredi kartı", tillKey: "1" },
  { code: "CASH", label: "Nakit", words: "nakit", tillKey: "2" },
  { code: "QR", label: "Karekod / FAST", words: "QR / havale", tillKey: "3" },
  { code: "VERESIYE", label: "Veresiye", words: "veresiye", tillKey: "4" },
] as const satisfies readonly PaymentMethodInfo[];

export type TillMethodCode = (typeof TILL_METHODS)[number]["code"];
