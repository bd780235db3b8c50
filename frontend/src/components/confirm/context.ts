import { createContext, type ReactNode, useContext } from "react";

export type ConfirmType = "danger" | "warning" | "info";

export interface ConfirmRequest {
  title?: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  type?: ConfirmType;
  customContent?: ReactNode;
  // Only the cancel button: the dialog tells, it offers nothing to confirm.
  cancelOnly?: boolean;
}

export type ConfirmFn = (request: ConfirmRequest | string) => Promise<boolean>;

export const ConfirmContext = createContext<ConfirmFn | null>(null);

export function useConfirm(): { confirm: ConfirmFn } {
  const confirm = useContext(ConfirmContext);
  if (!confirm) throw new Error("useConfirm needs a ConfirmProvider around it");
  return { confirm };
}

// The request with its defaults filled in.
export function resolveRequest(request: ConfirmRequest | string): Required<Omit<ConfirmRequest, "customContent" | "cancelOnly">> &
  Pick<ConfirmRequest, "customContent" | "cancelOnly"> {
  const r = typeof request === "string" ? { message: request } : request;
  const type = r.type ?? "warning";
  return {
    message: r.message,
    type,
    title: r.title ?? (type === "danger" ? "Silme Onayı" : "İşlem Onayı"),
    confirmText: r.confirmText ?? (type === "danger" ? "Sil" : "Onayla"),
    cancelText: r.cancelText ?? "Vazgeç",
    customContent: r.customContent,
    cancelOnly: r.cancelOnly,
  };
}
