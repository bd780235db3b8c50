// The pages' one table: a header of columns and a row per item, money and
// counts right-aligned, the actions column kept in view at the right edge
// however narrow the window (the table scrolls sideways under it), and the
// empty text across all columns. With `rowHeight` it draws only the rows in
// view of its own scrolling box (and a few around them): `count` rows, each
// read through `rowAt` (a row not read yet shows as a placeholder, and
// `onWindow` is told which rows are drawn, so that their page is read).
import { type ReactNode, useEffect, useRef } from "react";
import { useRowWindow } from "./useRowWindow";

export interface Column<T> {
  key: string;
  header: ReactNode;
  cell: (row: T, index: number) => ReactNode;
  // Money and quantities: right-aligned, figures of one width.
  numeric?: boolean;
  // The row's buttons: right-aligned and kept in view.
  actions?: boolean;
  className?: string;
  title?: (row: T) => string | undefined;
}

interface Common<T> {
  columns: Column<T>[];
  rowKey: (row: T) => string;
  empty: ReactNode;
  onRowClick?: (row: T) => void;
  rowClassName?: (row: T) => string;
  testId?: string;
  rowTestId?: string;
  rowData?: (row: T) => Record<string, string>;
  // The scrolling box's height limit (a Tailwind class); none grows with the rows.
  maxHeight?: string;
  // A printed document's table: small type, tight cells, a plain header.
  dense?: boolean;
}

// A row of totals under the rows: cells in the columns' order, each over
// `span` columns (1 unless said), aligned as the column it starts in.
export interface FootCell {
  key: string;
  content: ReactNode;
  span?: number;
}

type Props<T> =
  | (Common<T> & { rows: readonly T[]; rowHeight?: undefined; foot?: FootCell[] })
  | (Common<T> & { rowHeight: number; count: number; rowAt: (index: number) => T | undefined; onWindow?: (first: number, end: number) => void; scrollerTestId?: string });

const cellOf = (dense: boolean | undefined) => (dense ? "p-1.5" : "px-3 py-2");
const alignOf = <T,>(c: Column<T>) => (c.numeric ? "whitespace-nowrap text-right tabular-nums" : c.actions ? "text-right" : "text-left");
const stickyOf = <T,>(c: Column<T>, head: boolean) => (c.actions ? `sticky right-0 ${head ? "bg-zinc-50" : "bg-white"} shadow-[-6px_0_6px_-6px_rgba(0,0,0,0.15)]` : "");

export function DataTable<T>(props: Props<T>) {
  const { columns, empty, testId, dense } = props;
  const head = (
    <thead className={dense ? "" : "sticky top-0 z-10"}>
      <tr className={dense ? "border-b border-zinc-200" : "border-y border-zinc-100 bg-zinc-50 text-xs text-zinc-500"}>
        {columns.map((c) => (
          <th key={c.key} className={`${cellOf(dense)} font-medium ${alignOf(c)} ${stickyOf(c, true)}`}>
            {c.header}
          </th>
        ))}
      </tr>
    </thead>
  );
  const emptyRow = (
    <tr>
      <td colSpan={columns.length} className="px-3 py-10 text-center text-zinc-500" data-testid="empty-table">
        {empty}
      </td>
    </tr>
  );
  if (props.rowHeight === undefined) {
    return (
      <div className={`${props.maxHeight ?? ""} overflow-auto`}>
        <table className={`w-full ${dense ? "text-xs" : "text-sm"}`} data-testid={testId}>
          {head}
          <tbody>{props.rows.length === 0 ? emptyRow : props.rows.map((r, i) => <Row key={props.rowKey(r)} row={r} index={i} props={props} />)}</tbody>
          {props.foot && props.rows.length > 0 && <Foot columns={columns} cells={props.foot} dense={dense} />}
        </table>
      </div>
    );
  }
  return <WindowedTable props={props} head={head} emptyRow={emptyRow} />;
}

function WindowedTable<T>({
  props,
  head,
  emptyRow,
}: {
  props: Extract<Props<T>, { rowHeight: number }>;
  head: ReactNode;
  emptyRow: ReactNode;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const { count, rowHeight, rowAt, onWindow, columns } = props;
  const { first, end, before, after } = useRowWindow(scroller, count, rowHeight);
  useEffect(() => onWindow?.(first, end), [onWindow, first, end]);
  const drawn: ReactNode[] = [];
  for (let i = first; i < end; i++) {
    const row = rowAt(i);
    drawn.push(
      row === undefined ? (
        <tr key={`wait-${i}`} style={{ height: rowHeight }} className="border-b border-zinc-100" data-testid="row-waiting">
          <td colSpan={columns.length} className="px-3 text-zinc-400">
            …
          </td>
        </tr>
      ) : (
        <Row key={props.rowKey(row)} row={row} index={i} props={props} height={rowHeight} />
      ),
    );
  }
  return (
    <div ref={scroller} className={`${props.maxHeight ?? "max-h-[70vh]"} overflow-auto`} data-testid={props.scrollerTestId}>
      <table className="w-full text-sm" data-testid={props.testId}>
        {head}
        <tbody>
          {count === 0 ? (
            emptyRow
          ) : (
            <>
              {before > 0 && (
                <tr aria-hidden style={{ height: before }}>
                  <td colSpan={columns.length} />
                </tr>
              )}
              {drawn}
              {after > 0 && (
                <tr aria-hidden style={{ height: after }}>
                  <td colSpan={columns.length} />
                </tr>
              )}
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}

function Foot<T>({ columns, cells, dense }: { columns: Column<T>[]; cells: FootCell[]; dense?: boolean }) {
  let at = 0;
  return (
    <tfoot>
      <tr className="font-bold">
        {cells.map((cell) => {
          const column = columns[at]!;
          at += cell.span ?? 1;
          return (
            <td key={cell.key} colSpan={cell.span} className={`${cellOf(dense)} ${alignOf(column)}`}>
              {cell.content}
            </td>
          );
        })}
      </tr>
    </tfoot>
  );
}

function Row<T>({ row, index, props, height }: { row: T; index: number; props: Common<T>; height?: number }) {
  const click = props.onRowClick;
  return (
    <tr
      className={`border-b border-zinc-100 ${height !== undefined ? "whitespace-nowrap" : ""} ${click ? "cursor-pointer hover:bg-zinc-50" : ""} ${props.rowClassName?.(row) ?? ""}`}
      style={height !== undefined ? { height } : undefined}
      onClick={click ? () => click(row) : undefined}
      data-testid={props.rowTestId}
      {...props.rowData?.(row)}
    >
      {props.columns.map((c) => (
        <td key={c.key} className={`${cellOf(props.dense)} ${alignOf(c)} ${stickyOf(c, false)} ${c.className ?? ""}`} title={c.title?.(row)}>
          {c.cell(row, index)}
        </td>
      ))}
    </tr>
  );
}
