// "toast-" + clock in milliseconds + "-" + up to five random base-36 characters.
export function noticeId(now = Date.now()): string {
  return `toast-${now}-${Math.random().toString(36).slice(2, 7)}`;
}
