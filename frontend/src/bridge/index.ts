export { invoke, CommandError, errorText, NO_SHELL_TEXT, refusedByCore } from "./invoke";
export { listen } from "./listen";
export { isDesktopShell, windowLabel, type WindowLabel } from "./shell";
export * as commands from "./commands";
export type * from "./types";
