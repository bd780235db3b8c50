// The shop's store and receipt settings: one object in local storage, merged
// over the defaults field by field so that fields added later get theirs.
import { EVENTS, KEYS, raise } from "./keys";
import { getCurrentSession } from "./session";
import { isPlainObject, readStored, type StoredWrite, writeText } from "./storage";
import { DEFAULT_REGISTER_CODE, normalizeRegisterCode } from "../lib/registerCode";

export interface StoreSettings {
  storeName: string;
  slogan: string;
  logoUrl: string;
  // The shop as the seller of its invoices: blank until the shop enters its own.
  legalName: string;
  phone: string;
  email: string;
  address: string;
  district: string;
  city: string;
  taxOffice: string;
  taxNumber: string;
  mersisNo: string;
  receiptTitle: string;
  receiptHeaderNote: string;
  receiptFooterNote: string;
  paperWidth: "80mm" | "58mm";
  showLogoOnReceipt: boolean;
  showBarcodeOnReceipt: boolean;
  showVatBreakdown: boolean;
  printerName: string;
  labelPrinterName: string;
  drawerKickEnabled: boolean;
  autoCutReceipt: boolean;
  gibEnvironment: "TEST" | "PRODUCTION";
  gibUsername: string;
  multiWarehouseEnabled: boolean;
  // This till's register code: it heads the till's receipt numbers, so two
  // tills of one shop set apart never share one.
  registerCode: string;
}

export const DEFAULT_STORE_NAME = "Pelvaro Mağazacılık & Tekstil";

export const DEFAULT_STORE_SETTINGS: Readonly<StoreSettings> = Object.freeze({
  storeName: DEFAULT_STORE_NAME,
  slogan: "Kalite ve Şıklığın Adresi",
  logoUrl: "",
  legalName: "",
  phone: "",
  email: "",
  address: "",
  district: "",
  city: "",
  taxOffice: "",
  taxNumber: "",
  mersisNo: "",
  receiptTitle: "PERAKENDE SATIŞ FİŞİ",
  receiptHeaderNote: "*** HOŞ GELDİNİZ ***",
  receiptFooterNote: [
    "Mali değeri yoktur - Bilgi fişidir.",
    "Bizi tercih ettiğiniz için teşekkür ederiz!",
    "Değişim ve iade için fişinizi saklayınız (14 Gün).",
  ].join("\n"),
  paperWidth: "80mm",
  showLogoOnReceipt: true,
  showBarcodeOnReceipt: true,
  showVatBreakdown: true,
  // No printer until the shop chooses one: a sale then prints nothing.
  printerName: "",
  labelPrinterName: "",
  drawerKickEnabled: true,
  autoCutReceipt: true,
  gibEnvironment: "TEST",
  gibUsername: "pelvaro_test_user",
  multiWarehouseEnabled: false,
  registerCode: DEFAULT_REGISTER_CODE,
});

// The settings' fields that make up the seller identity.
export const SELLER_FIELDS = ["legalName", "taxNumber", "taxOffice", "address", "district", "city", "phone", "email", "mersisNo"] as const;

export function defaultSettings(): StoreSettings {
  return { ...DEFAULT_STORE_SETTINGS };
}

export function getSettings(): StoreSettings {
  const sessionName = getCurrentSession()?.storeName || DEFAULT_STORE_NAME;
  const read = readStored(KEYS.storeSettings);
  if (!read.ok) return defaultSettings();
  if (read.value == null) return { ...defaultSettings(), storeName: sessionName };
  let stored: unknown;
  try {
    stored = JSON.parse(read.value);
  } catch {
    return defaultSettings();
  }
  if (!isPlainObject(stored)) return defaultSettings();
  const merged = { ...defaultSettings(), ...(stored as Partial<StoreSettings>) };
  const name = typeof stored.storeName === "string" ? stored.storeName : "";
  merged.storeName = name.trim() !== "" ? name : sessionName;
  merged.registerCode = normalizeRegisterCode(typeof stored.registerCode === "string" ? stored.registerCode : "");
  return merged;
}

// Stores the whole object and announces it. When the browser refuses the
// write nothing is announced, the stored settings stay as they were, and the
// caller learns of it from the answer.
export function saveSettings(given: StoreSettings): StoredWrite {
  const settings = { ...given, registerCode: normalizeRegisterCode(given.registerCode ?? "") };
  let text: string;
  try {
    text = JSON.stringify(settings);
  } catch (error) {
    console.error("Ayarlar kaydedilemedi:", error);
    return { ok: false, error };
  }
  const saved = writeText(KEYS.storeSettings, text);
  if (!saved.ok) {
    console.error("Ayarlar kaydedilemedi:", saved.error);
    return saved;
  }
  if (settings.storeName.trim() !== "") writeText(KEYS.activeStoreName, settings.storeName);
  raise(EVENTS.settingsChanged, settings);
  return saved;
}

// After the local data were handed to another account: the old shop's seller
// identity, name and logo go with them, so that nothing printed or invoiced
// names the old shop. The receipt texts and the hardware choices stay.
export function clearShopIdentity(): StoredWrite {
  const next = getSettings();
  for (const key of SELLER_FIELDS) next[key] = DEFAULT_STORE_SETTINGS[key];
  next.storeName = "";
  next.logoUrl = "";
  return saveSettings(next);
}

export const StoreSettingsService = { getSettings, saveSettings, defaultSettings };
