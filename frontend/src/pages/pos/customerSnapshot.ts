// Sends the cart snapshot to the customer display by every road: the core's
// relay (inside the desktop program), the pages' broadcast channel and the
// stored copy. Each road may fail on its own; none stops the others.
import { commands, type CustomerCartPayload, isDesktopShell } from "../../bridge";
import { CHANNELS, KEYS } from "../../services/keys";
import { writeJson } from "../../services/storage";

export function sendCustomerSnapshot(snapshot: CustomerCartPayload): void {
  if (isDesktopShell()) {
    commands.broadcastCartToCustomer(snapshot).catch(() => {
      // The display keeps its last cart or takes this one from the channel.
    });
  }
  if (typeof BroadcastChannel !== "undefined") {
    try {
      const channel = new BroadcastChannel(CHANNELS.customerCart);
      channel.postMessage(snapshot);
      channel.close();
    } catch {
      // No channel in this browser: storage carries the cart.
    }
  }
  writeJson(KEYS.customerCart, snapshot);
}
