// The question asked before another account's data are set aside and the
// shop emptied: at a sign-in and at a start with a stored session alike.
import type { ConfirmRequest } from "../../components/confirm";
import type { TenantOwner } from "../../bridge/types";
import { ownerLabel, type TenantAccount } from "../../services/session";

export function ownerChangeQuestion(owner: TenantOwner, account: TenantAccount): ConfirmRequest {
  return {
    title: "Bu Kasa Başka Bir Hesaba Ait",
    message:
      `Bu kasadaki veriler "${ownerLabel(owner)}" hesabına ait.\n` +
      `"${account.name || account.uid}" hesabıyla devam ederseniz bu veriler bir yedek dosyasına alınıp kasadan silinir; ` +
      "ürünler, satışlar, cariler ve satıcı bilgileri (unvan, VKN) de silinir.\n" +
      "Devam edilsin mi?",
    confirmText: "Verileri Sil ve Devam Et",
    cancelText: "Vazgeç",
    type: "danger",
  };
}
