export { ConfirmProvider } from "./ConfirmProvider";
export { useConfirm, type ConfirmRequest, type ConfirmType } from "./context";
