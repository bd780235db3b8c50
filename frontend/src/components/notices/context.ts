import { createContext, useContext } from "react";

export type NoticeType = "success" | "error" | "warning" | "info";

export interface Notice {
  id: string;
  type: NoticeType;
  title: string;
  message: string;
  amount?: number | string;
  duration: number;
}

export interface ShowToastInput {
  type: NoticeType;
  title: string;
  message: string;
  amount?: number | string;
  duration?: number;
}

export interface ToastApi {
  toasts: Notice[];
  showToast(input: ShowToastInput): string;
  success(title: string, message: string, amount?: number | string): string;
  error(title: string, message: string): string;
  warning(title: string, message: string): string;
  info(title: string, message: string): string;
  removeToast(id: string): void;
}

export const DEFAULT_DURATIONS: Record<NoticeType, number> = {
  success: 4500,
  error: 9000,
  warning: 6000,
  info: 5000,
};

export const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast needs a ToastProvider around it");
  return api;
}
