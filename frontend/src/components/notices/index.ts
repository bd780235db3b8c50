export { ToastProvider } from "./ToastProvider";
export { useToast, type Notice, type NoticeType, type ShowToastInput, type ToastApi } from "./context";
