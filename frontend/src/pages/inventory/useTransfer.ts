// What the transfer dialog knows and does: the two warehouses, the list
// and its quantities, the source's figures, and the sending. A transfer is
// sent once: the button is busy from the press to the answer, and after a
// lost answer the stocks are read again, so a transfer that went through is
// shown as done and never sent twice.
import { useCallback, useEffect, useRef, useState } from "react";
import { commands, errorText, isDesktopShell, type ProductListRow, refusedByCore, type WarehouseRow } from "../../bridge";
import { useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import {
  addToTransfer,
  defaultWarehouseId,
  markedUnreadable,
  otherWarehouseId,
  setTransferQuantity,
  shortItems,
  type StockMap,
  stockMap,
  type TransferItem,
  transferItems,
  transferLanded,
  transferMatches,
  transferProblem,
  type TransferRequest,
  withSourceStock,
} from "./stockLogic";

export interface TransferDialogProps {
  products: ProductListRow[];
  warehouses: WarehouseRow[];
  startWith?: ProductListRow;
  // The source warehouse's figures, kept by the page between openings.
  sourceStocks: StockMap;
  onSourceStocks: (map: Map<string, number>) => void;
  // Told of a transfer that went through (answered, or found by its stocks).
  onDone: (request: TransferRequest) => void;
  onClose: () => void;
}

export function useTransfer({ products, warehouses, startWith, sourceStocks, onSourceStocks, onDone, onClose }: TransferDialogProps) {
  const toast = useToast();
  const [source, setSource] = useState(() => defaultWarehouseId(warehouses));
  const [target, setTarget] = useState(() => otherWarehouseId(warehouses, defaultWarehouseId(warehouses)));
  const [items, setItems] = useState<TransferItem[]>(() => (startWith ? addToTransfer([], startWith, sourceStocks) : []));
  const [notes, setNotes] = useState("Depolar arası stok transferi");
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  // The source's figures, read again whenever the source changes; until the
  // first answer, the ones the page kept from the last opening.
  const loadSource = useCallback(
    async (): Promise<Map<string, number> | null> => (source !== "" && isDesktopShell() ? stockMap(await commands.erpGetWarehouseStocks(source)) : null),
    [source],
  );
  const sourceRead = useLoaded(loadSource, null);
  const map: StockMap = sourceRead.data ?? sourceStocks;
  const [taken, setTaken] = useState<Map<string, number> | null>(null);
  if (sourceRead.data !== null && sourceRead.data !== taken) {
    const read = sourceRead.data;
    setTaken(read);
    setItems((list) => withSourceStock(list, read));
  }
  useEffect(() => {
    if (taken !== null) onSourceStocks(taken);
  }, [taken, onSourceStocks]);
  // The products whose typed quantity is no number.
  const [unreadable, setUnreadable] = useState<ReadonlySet<string>>(new Set());
  const typedQuantity = (id: string, q: number | null) => {
    setUnreadable((s) => markedUnreadable(s, id, q === null));
    if (q !== null) setItems((l) => setTransferQuantity(l, id, q));
  };

  // The warehouses may arrive after the dialog opened: the default ones then.
  useEffect(() => {
    if (source !== "" || warehouses.length === 0) return;
    const first = defaultWarehouseId(warehouses);
    setSource(first);
    setTarget((t) => t || otherWarehouseId(warehouses, first));
    // Only when the list changes.
    // eslint-disable-next-line
  }, [warehouses]);

  const changeSource = (id: string) => {
    setSource(id);
    if (id === target) setTarget(otherWarehouseId(warehouses, id));
  };

  const add = (p: ProductListRow) => {
    setItems((list) => addToTransfer(list, p, map));
    setSearch("");
  };

  const sameWarehouse = source !== "" && source === target;
  const canSubmit = !busy && items.length > 0 && source !== "" && target !== "" && !sameWarehouse && ![...unreadable].some((id) => items.some((i) => i.productId === id));
  const total = items.reduce((s, i) => s + i.quantity, 0);
  const matches = transferMatches(products, search);
  const listed = new Set(items.map((i) => i.productId));

  // Busy from the press until the answer and what follows it: a second
  // press, a double click or an Enter on the button sends nothing.
  const pending = useRef(false);
  const readStocks = async (from: string, to: string) => {
    const [s, t] = await Promise.all([commands.erpGetWarehouseStocks(from), commands.erpGetWarehouseStocks(to)]);
    return { source: stockMap(s), target: stockMap(t) };
  };
  // Fresh source figures: shown at once, and kept by the page.
  const showSource = (read: Map<string, number>) => sourceRead.update(() => read);
  const refuseShort = (short: string[]) =>
    toast.error("Transfer Hatası", `Çıkış deposunda yeterli stok bulunmuyor: ${short.join("; ")}`);

  const send = async (request: TransferRequest) => {
    const { from, to, items: list, notes: note } = request;
    let before: { source: Map<string, number>; target: Map<string, number> };
    try {
      before = await readStocks(from, to);
    } catch (e) {
      toast.error("Transfer Hatası", `Depo stokları okunamadı, transfer gönderilmedi: ${errorText(e)}`);
      return;
    }
    showSource(before.source);
    try {
      await commands.erpExecuteBulkStockTransfer(from, to, transferItems(list), note.trim() || undefined);
    } catch (e) {
      // What the write would have changed is read again before the button
      // is offered again.
      const after = await readStocks(from, to).catch(() => null);
      if (after) showSource(after.source);
      if (refusedByCore(e)) {
        // A shortfall is told by the products' names and Turkish figures.
        const shortNow = after ? shortItems(list, after.source) : [];
        if (shortNow.length > 0) refuseShort(shortNow);
        else toast.error("Transfer Hatası", errorText(e));
        return;
      }
      // No answer came: a transfer that went through is done; one that did
      // not may be sent again.
      if (after && transferLanded(list, before, after)) {
        setItems([]);
        onDone(request);
        return;
      }
      if (after) {
        toast.error("Transfer Yanıtı Alınamadı", "Transfer kaydedilmedi; depo stokları yeniden okundu. Transferi yeniden gönderebilirsiniz.");
        return;
      }
      toast.error(
        "Transfer Yanıtı Alınamadı",
        `Transferin kaydedilip kaydedilmediği anlaşılamadı (${errorText(e)}). Depo stoklarını kontrol etmeden yeniden göndermeyin.`,
      );
      onClose();
      return;
    }
    setItems([]);
    onDone(request);
  };

  const submit = async () => {
    if (pending.current || !canSubmit) return;
    const request = { from: source, to: target, items, notes };
    const problem = transferProblem(request);
    if (problem) {
      toast.error(problem.title, problem.text);
      return;
    }
    if (!isDesktopShell()) return;
    pending.current = true;
    setBusy(true);
    try {
      await send(request);
    } finally {
      pending.current = false;
      setBusy(false);
    }
  };

  return {
    source,
    target,
    setTarget,
    changeSource,
    items,
    setItems,
    notes,
    setNotes,
    search,
    setSearch,
    busy,
    sourceRead,
    map,
    typedQuantity,
    add,
    canSubmit,
    total,
    matches,
    listed,
    submit,
  };
}
