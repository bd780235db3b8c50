// Result and payload types of the core's commands and events, as the pages
// read them. Keys are the core's own. One file per subsystem under types/;
// this file gathers them, so that a page may import from either.
export * from "./types/accounting";
export * from "./types/catalog";
export * from "./types/device";
export * from "./types/display";
export * from "./types/inventory";
export * from "./types/invoice";
export * from "./types/receipt";
export * from "./types/sale";
