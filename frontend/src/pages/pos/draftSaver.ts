// Keeps the core's draft cart following the till. One write at a time; a
// newer wish replaces one that has not been sent yet, so the last state the
// cashier left is the one that is stored, and nothing older lands after it.

export type DraftWish = { kind: "save"; items: unknown[]; globalDiscount: number } | { kind: "clear" };

export interface DraftWriter {
  save(items: unknown[], globalDiscount: number): Promise<unknown>;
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

  constructor(private readonly writer: DraftWriter) {}

  // Resolves once this wish, or one made after it, has been written (or has
  // failed: failures are ignored).
  submit(wish: DraftWish): Promise<void> {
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
          await this.writer.save(wish.items, wish.globalDiscount);
        } else if (!this.clearedLast) {
          await this.writer.clear();
          this.clearedLast = true;
        }
      } catch {
        // The next change writes the draft again.
      }
      for (const w of waiters) w();
    }
    this.draining = false;
  }
}
