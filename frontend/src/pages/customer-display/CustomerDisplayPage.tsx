// The customer-facing window: shows the cart to the shopper.
export default function CustomerDisplayPage() {
  return (
    <div className="flex h-full items-center justify-center bg-[#18181b] text-white" data-testid="customer-display">
      <img src="/HeaderName2.png" alt="Pelvaro" className="h-16 object-contain" />
    </div>
  );
}
