// The shared row window of the pages' long tables.
export { type RowWindow, rowWindow, useRowWindow } from "../../components/table/useRowWindow";
