// A QR code of a text, drawn sharp at three times its display size (at least
// 400 pixels) with a quiet zone of one module and error correction M. While
// it is made a pale square stands in; an empty text or a failure shows
// nothing.
import QRCode from "qrcode";
import { useEffect, useState } from "react";

export const QR_DARK = "#18181B";
export const QR_LIGHT = "#FFFFFF";

export function qrRasterWidth(displaySize: number): number {
  return Math.max(400, Math.round(displaySize * 3));
}

export interface QrImageProps {
  text: string;
  size: number;
  alt?: string;
  className?: string;
}

export function QrImage({ text, size, alt = "QR Kod", className = "" }: QrImageProps) {
  const [state, setState] = useState<{ text: string; url: string | null } | null>(null);

  useEffect(() => {
    if (!text) return;
    let live = true;
    QRCode.toDataURL(text, {
      errorCorrectionLevel: "M",
      margin: 1,
      width: qrRasterWidth(size),
      color: { dark: QR_DARK, light: QR_LIGHT },
    })
      .then((url) => live && setState({ text, url }))
      .catch((err: unknown) => {
        console.error("QR Kod üretilemedi:", err);
        if (live) setState({ text, url: null });
      });
    return () => {
      live = false;
    };
  }, [text, size]);

  if (!text) return null;
  if (!state || state.text !== text) {
    return (
      <div
        data-testid="qr-pending"
        className={`animate-pulse rounded-lg bg-zinc-200 ${className}`}
        style={{ width: size, height: size }}
      />
    );
  }
  if (!state.url) return null;
  return (
    <img
      src={state.url}
      alt={alt}
      title={text}
      width={size}
      height={size}
      data-qr-text={text}
      className={`rounded-lg bg-white ${className}`}
      style={{ width: size, height: size }}
    />
  );
}
