// Dates as the pages show them, in local time.
const two = (n: number) => String(n).padStart(2, "0");

// "day.month.year": "05.03.2026".
export function turkishDate(date: Date): string {
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

// "HH:MM".
export function hoursMinutes(date: Date): string {
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

export const fromUnixSeconds = (seconds: number) => new Date(seconds * 1000);

const MONTHS = ["Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"];

// "Aralık 2026".
export function monthLabel(date: Date): string {
  return `${MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

// The first and the last day of the date's month: "01.12.2026 - 31.12.2026".
export function monthPeriodText(date: Date): string {
  const first = new Date(date.getFullYear(), date.getMonth(), 1);
  const last = new Date(date.getFullYear(), date.getMonth() + 1, 0);
  return `${turkishDate(first)} - ${turkishDate(last)}`;
}
