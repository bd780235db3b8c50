// The cloud section while the head office's endpoint refuses the till
// itself (an expired session, a moved address): the reason is shown in
// words the shop can act on, nothing is given up, and everything goes once
// the endpoint answers again. The real core (the test-only host) pushes to
// a sink on 127.0.0.1.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 90_000 });

let host: PageHost;
let sink: Server;
let answer = { status: 401, body: "token expired" };

beforeAll(async () => {
  sink = createServer((req, res) => {
    req.resume();
    req.on("end", () => {
      res.writeHead(answer.status, { "content-type": "text/plain; charset=utf-8" });
      res.end(answer.body);
    });
  });
  await new Promise<void>((resolve) => sink.listen(0, "127.0.0.1", resolve));
  const { port } = sink.address() as AddressInfo;
  host = await startPageHost(inject("distDir"), {
    env: { PELVARO_SYNC_URL: `http://127.0.0.1:${port}/push`, PELVARO_SYNC_TOKEN: "eski-oturum", no_proxy: "127.0.0.1" },
  });
});
afterAll(async () => {
  await host?.close();
  await new Promise<void>((resolve) => sink?.close(() => resolve()));
});

it("an expired session and a moved endpoint are told in Turkish, and no sale is given up", async () => {
  hostSql(
    host,
    "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, retry_count, " +
      "last_error, created_at, synced_at) VALUES " +
      "('evt-bulut-1', 'SALE:BULUT-1', 'SALE', 'BULUT-1', '{}', 'PENDING', 0, NULL, 1700000001, NULL), " +
      "('evt-bulut-2', 'SALE:BULUT-2', 'SALE', 'BULUT-2', '{}', 'PENDING', 0, NULL, 1700000002, NULL)",
  );
  const { context, page } = await openOnHost(browser, host, "/settings?tab=cloud");
  const lastError = page.getByTestId("outbox-last-error");
  const cases = [
    { status: 401, body: "token expired", shown: "Son hata: Bulut oturumu yenilenmeli: Sunucu HTTP 401 Unauthorized döndürdü: token expired" },
    { status: 404, body: "", shown: "Son hata: Bulut adresi bulunamadı: Sunucu HTTP 404 Not Found döndürdü: " },
  ];
  for (const c of cases) {
    answer = { status: c.status, body: c.body };
    await hostCall(host, "trigger_sync", {});
    await page.getByRole("button", { name: "Yenile" }).click();
    await expect.poll(async () => (await lastError.count()) > 0 && (await lastError.textContent())).toBe(c.shown);
    expect(await page.getByTestId("outbox-pending").textContent()).toBe("2");
    expect(await page.getByTestId("outbox-dead").textContent()).toBe("0");
  }
  expect(hostSql<{ n: number }>(host, "SELECT COUNT(*) AS n FROM outbox_events WHERE retry_count > 0")[0]?.n).toBe(0);

  answer = { status: 200, body: "" };
  await hostCall(host, "trigger_sync", {});
  await page.getByRole("button", { name: "Yenile" }).click();
  await expect.poll(async () => await page.getByTestId("outbox-pending").textContent()).toBe("0");
  expect(await lastError.count()).toBe(0);
  expect(await page.getByTestId("outbox-summary").textContent()).toBe("Tüm kayıtlar merkeze aktarıldı.");
  await context.close();
});
