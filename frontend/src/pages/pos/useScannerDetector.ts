// The scanner detector on the whole window, in the capture phase, so it sees
// each key before any field does. A recognised scan's Enter goes no further:
// the focused field's form is not submitted as well.
import { useCallback, useEffect, useRef, useState } from "react";
import { SCAN_MAX_INTERVAL_MS, SCAN_MIN_LENGTH, ScannerDetector } from "./scannerDetector";

const SCANNING_HOLD_MS = 150;

export interface ScannerDetectorOptions {
  onScan: (code: string) => void;
  maxIntervalMs?: number;
  minBarcodeLength?: number;
  enabled?: boolean;
}

export function useScannerDetector({
  onScan,
  maxIntervalMs = SCAN_MAX_INTERVAL_MS,
  minBarcodeLength = SCAN_MIN_LENGTH,
  enabled = true,
}: ScannerDetectorOptions) {
  const [lastScannedBarcode, setLastScannedBarcode] = useState<string | null>(null);
  const [lastScanDurationMs, setLastScanDurationMs] = useState<number | null>(null);
  const [isScanning, setIsScanning] = useState(false);
  const onScanRef = useRef(onScan);
  onScanRef.current = onScan;

  useEffect(() => {
    if (!enabled) return;
    const detector = new ScannerDetector(maxIntervalMs, minBarcodeLength);
    let hold: number | undefined;
    const onKey = (e: KeyboardEvent) => {
      const decision = detector.key(e.code, performance.now());
      if (decision.scanning) {
        setIsScanning(true);
        window.clearTimeout(hold);
        hold = window.setTimeout(() => setIsScanning(false), SCANNING_HOLD_MS);
      }
      if (decision.scan) {
        e.preventDefault();
        e.stopPropagation();
        window.clearTimeout(hold);
        setIsScanning(false);
        setLastScannedBarcode(decision.scan.code);
        setLastScanDurationMs(decision.scan.durationMs);
        try {
          onScanRef.current(decision.scan.code);
        } catch (err) {
          console.error("Barkod okuma işlenemedi:", err);
        }
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.clearTimeout(hold);
    };
  }, [enabled, maxIntervalMs, minBarcodeLength]);

  const clearLastScan = useCallback(() => {
    setLastScannedBarcode(null);
    setLastScanDurationMs(null);
  }, []);

  return { lastScannedBarcode, lastScanDurationMs, isScanning, clearLastScan };
}
