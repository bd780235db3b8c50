// Keeps the core's draft cart following the till. One write at a time; a
// newer wish replaces one that has not been sent yet, so the last state the
// cashier left is the one that is stored, and nothing older lands after it.

export type DraftWish = { kind: "save"; items: unknown[]; globalDiscount: number; saleId?: string | null } | { kind: "clear" };

export interface DraftWriter {
  save(items: unknown[], globalDiscount: number, saleId: string | null): Promise<unknown>;
  clear(): Promise<unknown>;
}

export class DraftSaver {
  // Whether a drain loop is running. Set before the loop starts and cleared
  // by the loop itself, so a loop that ends without awaiting (a clear of a
  // draft already clear) leaves the saver ready for the next wish.
  private draining = false;
  private pending: DraftWish | null = null;
  private waiters: (() => void)[] = [];
  // Whether the stored draft is known to be empty (the last write cleared it).
  private clearedLast = false;
  // Counts the wishes made, so that a reader of the stored draft can tell
  // whether a write of this page's own went out while it read.
  private wishes = 0;

  constructor(private readonly writer: DraftWriter) {}

  // No write waiting or on its way.
  get idle(): boolean {
    return !this.draining && this.pending === null;
  }

  get generation(): number {
    return this.wishes;
  }

  // The last write failed: the stored draft may be older than the page's cart.
  get lastFailed(): boolean {
    return this.failedLast;
  }
  private failedLast = false;

  // Resolves once this wish, or one made after it, has been written (or has
  // failed: failures are ignored).
  submit(wish: DraftWish): Promise<void> {
    this.wishes += 1;
    this.pending = wish;
    const done = new Promise<void>((resolve) => this.waiters.push(resolve));
    if (!this.draining) {
      this.draining = true;
      void this.drain();
    }
    return done;
  }

  private async drain(): Promise<void> {
    while (this.pending) {
      const wish = this.pending;
      const waiters = this.waiters;
      this.pending = null;
      this.waiters = [];
      try {
        if (wish.kind === "save") {
          this.clearedLast = false;
          await this.writer.save(wish.items, wish.globalDiscount, wish.saleId ?? null);
        } else if (!this.clearedLast) {
          await this.writer.clear();
          this.clearedLast = true;
        }
        this.failedLast = false;
      } catch {
        // The next change writes the draft again.
        this.failedLast = true;
      }
      for (const w of waiters) w();
    }
    this.draining = false;
  }
}
