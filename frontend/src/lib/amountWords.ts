// The payable amount written out in Turkish words, as printed on invoices:
// 1 234 550 kuruş → "#Yalnız On İki Bin Üç Yüz Kırk Beş Türk Lirası Elli Kuruştur#".

const UNITS = ["", "Bir", "İki", "Üç", "Dört", "Beş", "Altı", "Yedi", "Sekiz", "Dokuz"];
const TENS = ["", "On", "Yirmi", "Otuz", "Kırk", "Elli", "Altmış", "Yetmiş", "Seksen", "Doksan"];
const SCALES = ["", "Bin", "Milyon", "Milyar", "Trilyon"];

// Words of 1..999: "Yüz", "İki Yüz Kırk Beş", "On".
function threeDigitWords(v: number): string {
  const h = Math.floor(v / 100);
  const t = Math.floor((v % 100) / 10);
  const u = v % 10;
  const words: string[] = [];
  if (h === 1) words.push("Yüz");
  else if (h > 1) words.push(`${UNITS[h]} Yüz`);
  if (t > 0) words.push(TENS[t]!);
  if (u > 0) words.push(UNITS[u]!);
  return words.join(" ");
}

function liraWords(lira: number): string {
  if (lira === 0) return "Sıfır";
  const groups: string[] = [];
  for (let scale = 0; lira > 0; scale++, lira = Math.floor(lira / 1000)) {
    const g = lira % 1000;
    if (g === 0) continue;
    const scaleWord = SCALES[scale] ?? "";
    const words = scale === 1 && g === 1 ? "Bin" : [threeDigitWords(g), scaleWord].filter(Boolean).join(" ");
    groups.unshift(words);
  }
  return groups.join(" ");
}

export function amountInWords(kurus: number): string {
  const abs = Number.isFinite(kurus) ? Math.min(Math.abs(Math.round(kurus)), Number.MAX_SAFE_INTEGER) : 0;
  const lira = Math.floor(abs / 100);
  const rest = abs % 100;
  if (lira === 0 && rest === 0) return "#Yalnız Sıfır Türk Lirasıdır#";
  const head = `#Yalnız ${liraWords(lira)} Türk Lirası`;
  return rest > 0 ? `${head} ${threeDigitWords(rest)} Kuruştur#` : `${head}dır#`;
}
