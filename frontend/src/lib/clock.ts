const two = (n: number) => String(n).padStart(2, "0");

// Local time as "HH:MM:SS".
export function clockText(date: Date): string {
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

export const CLOCK_PLACEHOLDER = "--:--:--";
