// Printing through the web view's dialog under a title of its own (the name
// a saved PDF takes); the page's title comes back a second later.
export function printUnderTitle(title: string): void {
  const previous = document.title;
  document.title = title;
  window.print();
  window.setTimeout(() => {
    document.title = previous;
  }, 1000);
}
