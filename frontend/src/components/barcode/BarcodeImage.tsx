// A barcode drawn as SVG: EAN-13 for 12 or 13 digits, Code 128 otherwise,
// a dashed box reading "Barkod Yok" for an empty value.
import { useMemo } from "react";
import { barcodeDrawing } from "../../lib/barcode";

export function BarcodeImage({
  value,
  width = 220,
  height = 56,
  showText = true,
}: {
  value: string;
  width?: number;
  height?: number;
  showText?: boolean;
}) {
  const drawing = useMemo(() => barcodeDrawing(value, width, height, showText), [value, width, height, showText]);
  if (drawing.kind === "empty") {
    return (
      <svg width={width} height={height} viewBox={`0 0 ${width} ${height}`} role="img" aria-label="Barkod Yok" data-testid="barcode-image">
        <rect x={1} y={1} width={width - 2} height={height - 2} fill="none" stroke="#a1a1aa" strokeDasharray="4 3" />
        <text x={width / 2} y={height / 2 + 4} textAnchor="middle" fontSize={12} fill="#71717a">
          Barkod Yok
        </text>
      </svg>
    );
  }
  return (
    <svg
      width={width}
      height={height}
      viewBox={`0 0 ${width} ${height}`}
      role="img"
      aria-label={drawing.text}
      data-testid="barcode-image"
      data-kind={drawing.kind}
      data-modules={drawing.modules}
    >
      <rect x={0} y={0} width={width} height={height} fill="#fff" />
      {drawing.bars.map((b) => (
        <rect key={b.x} x={b.x} y={0} width={b.width} height={drawing.barHeight} fill="#000" />
      ))}
      {showText && (
        <text x={width / 2} y={height - 3} textAnchor="middle" fontSize={11} fontFamily="monospace" fill="#000">
          {drawing.text}
        </text>
      )}
    </svg>
  );
}
