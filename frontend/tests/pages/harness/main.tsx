// Drives the shared widgets from the page tests: window.__harness.toast(...)
// and window.__harness.confirm(...) call the hooks as a page would.
import { createRoot } from "react-dom/client";
import { useEffect } from "react";
import "../../../src/index.css";
import { ConfirmProvider, type ConfirmRequest, useConfirm } from "../../../src/components/confirm";
import { type ShowToastInput, ToastProvider, useToast } from "../../../src/components/notices";

type Kind = "success" | "error" | "warning" | "info";

declare global {
  interface Window {
    __harness: {
      show(input: ShowToastInput): string;
      toast(kind: Kind, title: string, message: string, amount?: number | string): string;
      confirm(request: ConfirmRequest | string): Promise<boolean>;
      answers: boolean[];
    };
  }
}

const answers: boolean[] = [];

function Bridge() {
  const toast = useToast();
  const { confirm } = useConfirm();
  useEffect(() => {
    window.__harness = {
      answers,
      show: (input) => toast.showToast(input),
      toast: (kind, title, message, amount) =>
        kind === "success" ? toast.success(title, message, amount) : toast[kind](title, message),
      confirm: async (request) => {
        const answer = await confirm(request);
        answers.push(answer);
        return answer;
      },
    };
  }, [toast, confirm]);
  return <div data-testid="harness-ready" />;
}

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <ConfirmProvider>
      <Bridge />
    </ConfirmProvider>
  </ToastProvider>,
);
