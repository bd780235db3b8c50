// A raw printer on 127.0.0.1: every connection's bytes, joined. Closed, it
// stands for a printer switched off; it listens again on the same port.
import { createServer, type Server } from "node:net";

export class LoopbackPrinter {
  received = Buffer.alloc(0);
  private server: Server = createServer((socket) => {
    socket.on("data", (chunk: Buffer) => (this.received = Buffer.concat([this.received, chunk])));
  });
  async listen(port = 0): Promise<number> {
    await new Promise<void>((resolve) => this.server.listen(port, "127.0.0.1", resolve));
    const address = this.server.address();
    return typeof address === "object" && address ? address.port : 0;
  }
  close(): Promise<void> {
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}
