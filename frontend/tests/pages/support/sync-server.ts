// The backup endpoint of the page tests: a server on 127.0.0.1 that stands in
// for `/api/sync` on each of the maker's hosts. The pages keep their real
// addresses; the context's route for each host hands the request to this
// server, so nothing leaves the machine. Each host has a switch (answer 200
// with a body, 401 with or without an error text, or a 5xx), and every
// request is logged.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { BrowserContext } from "playwright-core";

export type HostMode =
  | { status: 200; body?: unknown }
  | { status: 401; error?: string }
  | { status: 500 | 502 | 503 };

export interface LoggedRequest {
  host: string;
  method: string;
  headers: IncomingMessage["headers"];
  body: Record<string, unknown> | null;
}

const CORS = {
  "access-control-allow-origin": "*",
  "access-control-allow-headers": "content-type, authorization",
  "access-control-allow-methods": "POST, OPTIONS",
};

export class SyncServer {
  readonly log: LoggedRequest[] = [];
  readonly modes = new Map<string, HostMode>();
  private server: Server;
  url = "";

  constructor() {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (c: Buffer) => chunks.push(c));
      req.on("end", () => {
        const host = decodeURIComponent((req.url ?? "/").split("/")[1] ?? "");
        if (req.method === "OPTIONS") {
          res.writeHead(204, CORS);
          res.end();
          return;
        }
        let body: Record<string, unknown> | null = null;
        try {
          body = JSON.parse(Buffer.concat(chunks).toString("utf8")) as Record<string, unknown>;
        } catch {
          body = null;
        }
        this.log.push({ host, method: req.method ?? "", headers: req.headers, body });
        const mode = this.modes.get(host) ?? { status: 200 };
        const headers = { ...CORS, "content-type": "application/json" };
        if (mode.status === 200) {
          res.writeHead(200, headers);
          res.end(JSON.stringify(mode.body ?? { ok: true }));
        } else if (mode.status === 401) {
          res.writeHead(401, headers);
          res.end(mode.error === undefined ? "" : JSON.stringify({ error: mode.error }));
        } else {
          res.writeHead(mode.status, headers);
          res.end(JSON.stringify({ error: "sunucu hatası" }));
        }
      });
    });
  }

  async listen(): Promise<void> {
    await new Promise<void>((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  close(): Promise<void> {
    return new Promise((resolve) => this.server.close(() => resolve()));
  }

  // Routes `{origin}/api/sync` of each of the given origins to this server.
  async route(context: BrowserContext, origins: readonly string[]): Promise<void> {
    for (const origin of origins) {
      const host = new URL(origin).host;
      await context.route(`${origin}/api/sync`, async (route) => {
        const response = await route.fetch({ url: `${this.url}/${encodeURIComponent(host)}/api/sync` });
        await route.fulfill({ response });
      });
    }
  }

  requests(): LoggedRequest[] {
    return this.log.filter((r) => r.method === "POST");
  }
}
