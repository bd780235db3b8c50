// One typed wrapper per core command: pages call these and never spell a
// command name or build its argument object themselves. Add a command here,
// next to its neighbours, when a page first needs it.
import { invoke } from "./invoke";
import type {
  AccountPaymentPayload,
  AccountRow,
  BarcodeItem,
  BatchCreateVariantsRequest,
  BatchCreateVariantsResult,
  BulkCreateResult,
  CartLineInput,
  CartTotals,
  CashBankAccountPayload,
  CashBankAccountRow,
  CategoryRow,
  CreateAccountPayload,
  CreateInvoicePayload,
  CreateProductPayload,
  CurrentAccountType,
  CustomerCartPayload,
  DashboardMetrics,
  DbHealthReport,
  MonthFinancials,
  DraftCart,
  ExpenseCategoryRow,
  ExpenseInput,
  ExpenseRow,
  GibInvoiceIssueResult,
  InvoiceItemRow,
  InvoiceListAsk,
  InvoiceListPage,
  InvoiceRow,
  JournalEntry,
  LabelData,
  MatrixTemplateInfo,
  RecordedSale,
  OutboxStats,
  PrintResult,
  PrinterTarget,
  ProductListPage,
  ProductListRow,
  ReceiptPrintJob,
  SaleRecord,
  SellerIdentity,
  StatementRow,
  StockCountPayload,
  StockQuantity,
  SystemInfo,
  TenantOwner,
  UnitRow,
  UpdateAccountPayload,
  UpdateCheckResult,
  UpdateProductPayload,
  WarehouseRow,
  WarehouseStockRow,
} from "./types";

// ---- core ----
export const ping = () => invoke<SystemInfo>("ping");
export const dbStatus = () => invoke<DbHealthReport>("db_status");
// Answers whether the shop was emptied for the account: another account's
// data are set aside only with replaceOwner, else the core refuses.
export const bindLocalDbTenant = (uid: string, name: string, replaceOwner = false) =>
  invoke<boolean>("bind_local_db_tenant", { uid, name, replaceOwner });
export const getLocalDbTenant = () => invoke<TenantOwner | null>("get_local_db_tenant");

// ---- sync ----
export const setSyncOnlineStatus = (online: boolean) => invoke<boolean>("set_sync_online_status", { online });
export const getSyncOnlineStatus = () => invoke<boolean>("get_sync_online_status");
export const getOutboxStats = () => invoke<OutboxStats>("get_outbox_stats");

// ---- windows ----
export const toggleCustomerDisplayWindow = () => invoke<null>("toggle_customer_display_window");
export const toggleKioskMode = () => invoke<boolean>("toggle_kiosk_mode");
// The window's own state: a full-screen main window is the locked kiosk.
export const isWindowFullscreen = () => invoke<boolean>("plugin:window|is_fullscreen");
export const focusMainWindow = () => invoke<null>("focus_main_window");
export const openInBrowser = (url: string) => invoke<null>("open_in_browser", { url });
export const broadcastCartToCustomer = (payload: CustomerCartPayload) =>
  invoke<boolean>("broadcast_cart_to_customer", { payload });

// ---- catalog ----
// With a search or a limit: the till's rows (simple products and textile
// variants matching every word), at most `limit`.
export const erpListProducts = (
  filter: { warehouseId?: string; includeInactive?: boolean; search?: string; limit?: number; categoryId?: string } = {},
) =>
  invoke<ProductListRow[]>("erp_list_products", { ...filter });
// One page of the list for a category and a search (name, code or barcode).
// With a search and countCap, total stops at countCap + 1 ("more than the cap").
export const erpListProductsPage = (ask: { warehouseId?: string; includeInactive?: boolean; categoryId?: string; search?: string; countCap?: number; limit: number; offset: number }) =>
  invoke<ProductListPage>("erp_list_products", { ...ask });
export const erpListCategories = () => invoke<CategoryRow[]>("erp_list_categories");
export const erpListUnits = () => invoke<UnitRow[]>("erp_list_units");
// Every barcode of one product (the list shows only the first).
export const erpListProductBarcodes = (productId: string) => invoke<string[]>("erp_list_product_barcodes", { productId });
export const erpCreateProduct = (payload: CreateProductPayload) => invoke<string>("erp_create_product", { payload });
export const erpUpdateProduct = (payload: UpdateProductPayload) => invoke<null>("erp_update_product", { payload });
export const erpDeleteProduct = (productId: string) => invoke<null>("erp_delete_product", { productId });
// Inactive, with its stock, barcodes and history kept (erp_reactivate_product undoes it).
export const erpArchiveProduct = (productId: string) => invoke<null>("erp_archive_product", { productId });
export const erpProductHasHistory = (productId: string) => invoke<boolean>("erp_product_has_history", { productId });
// A textile model's variants by colour and size, and cells of its matrix
// turned into variants (created, or their stock added to).
export const getModelMatrix = (templateId: string) => invoke<MatrixTemplateInfo>("get_model_matrix", { templateId });
export const batchCreateMatrixVariants = (request: BatchCreateVariantsRequest) =>
  invoke<BatchCreateVariantsResult>("batch_create_matrix_variants", { request });
export const erpBulkDeleteProducts = (productIds: string[]) => invoke<number>("erp_bulk_delete_products", { productIds });
export const erpBulkCreateProducts = (products: CreateProductPayload[]) =>
  invoke<BulkCreateResult>("erp_bulk_create_products", { products });
export const erpCreateCategory = (name: string) => invoke<CategoryRow>("erp_create_category", { name, parentId: null });
export const erpDeleteCategory = (categoryId: string) => invoke<null>("erp_delete_category", { categoryId });
// initialStock null keeps the stock row (or makes one of 0); an absent barcode
// or warehouse takes the product's own and the default warehouse.
export const erpReactivateProduct = (
  productId: string,
  options: { initialStock?: number | null; barcode?: string; warehouseId?: string } = {},
) => invoke<null>("erp_reactivate_product", { productId, initialStock: null, ...options });

// ---- inventory ----
export const erpListWarehouses = () => invoke<WarehouseRow[]>("erp_list_warehouses");
// A blank code is sent as it is: the core then makes one.
export const erpCreateWarehouse = (name: string, code: string, isDefault: boolean) =>
  invoke<WarehouseRow>("erp_create_warehouse", { code, name, isDefault });
export const erpDeleteWarehouse = (warehouseId: string) => invoke<null>("erp_delete_warehouse", { warehouseId });
export const erpGetWarehouseStocks = (warehouseId: string) =>
  invoke<WarehouseStockRow[]>("erp_get_warehouse_stocks", { warehouseId });
export const erpExecuteBulkStockTransfer = (
  fromWarehouseId: string,
  toWarehouseId: string,
  items: StockQuantity[],
  notes?: string,
) =>
  invoke<string>(
    "erp_execute_bulk_stock_transfer",
    notes ? { fromWarehouseId, toWarehouseId, items, notes } : { fromWarehouseId, toWarehouseId, items },
  );
export const erpExecuteStockCount = (payload: StockCountPayload) => invoke<string>("erp_execute_stock_count", { payload });
export const erpBulkUpdateStocks = (items: StockQuantity[], warehouseId?: string) =>
  invoke<number>("erp_bulk_update_stocks", warehouseId ? { items, warehouseId } : { items });

// ---- sales ----
export const lookupBarcode = (barcode: string) => invoke<BarcodeItem | null>("lookup_barcode", { barcode });
export const calculateCart = (lines: CartLineInput[], globalDiscount: number) =>
  invoke<CartTotals>("calculate_cart", { lines, globalDiscount });
export const loadDraftCart = () => invoke<DraftCart | null>("load_draft_cart");
export const saveDraftCart = (items: CartLineInput[], globalDiscount: number, saleId?: string | null) =>
  invoke<null>("save_draft_cart", saleId ? { items, globalDiscount, saleId } : { items, globalDiscount });
export const clearDraftCart = () => invoke<null>("clear_draft_cart");
// managerPin: only for a credit sale past its limit, typed by the manager.
export const recordSale = (sale: SaleRecord, managerPin?: string) =>
  invoke<RecordedSale>("record_sale", managerPin === undefined ? { sale } : { sale, managerPin });

// ---- fiscal ----
// The year is the core's: its local year.
export const getNextInvoiceNumber = (registerCode: string) => invoke<string>("get_next_invoice_number", { registerCode });
export const peekNextInvoiceNumber = (registerCode: string) => invoke<string>("peek_next_invoice_number", { registerCode });

// ---- invoices ----
export const erpListInvoices = () => invoke<InvoiceRow[]>("erp_list_invoices");
// One page of the list (the page reads it a page at a time).
export const erpListInvoicesPage = (ask: InvoiceListAsk) => invoke<InvoiceListPage>("erp_list_invoices", { ...ask });
export const erpGetInvoiceDetails = (invoiceId: string) => invoke<InvoiceItemRow[]>("erp_get_invoice_details", { invoiceId });
export const erpGetInvoiceJournalEntry = (invoiceId: string) =>
  invoke<JournalEntry | null>("erp_get_invoice_journal_entry", { invoiceId });
export const erpIssueGibInvoice = (invoiceId: string) => invoke<GibInvoiceIssueResult>("erp_issue_gib_invoice", { invoiceId });
export const getSellerIdentity = () => invoke<SellerIdentity | null>("get_seller_identity");
export const saveSellerIdentity = (identity: SellerIdentity) => invoke<SellerIdentity>("save_seller_identity", { identity });
export const erpSyncPastSales = () => invoke<number>("erp_sync_past_sales");
export const erpSaveInvoice = (payload: CreateInvoicePayload) => invoke<string>("erp_save_invoice", { payload });

// ---- devices ----
export const erpGenerateBarcode = () => invoke<string>("erp_generate_barcode");
export const getInstalledPrinters = () => invoke<string[]>("get_installed_printers");
export const printReceipt = (job: ReceiptPrintJob) => invoke<PrintResult>("print_receipt", { job });
export const printVariantLabels = (target: PrinterTarget, format: "zpl" | "tspl", labels: LabelData[]) =>
  invoke<PrintResult>("print_variant_labels", { target, format, labels });

// ---- updates ----
export const checkAppUpdate = () => invoke<UpdateCheckResult>("check_app_update");
export const downloadAndInstallUpdate = () => invoke<boolean>("download_and_install_update");

// ---- current accounts ----
export const erpListAccounts = (accountType: CurrentAccountType | null, includeInactive = false) =>
  invoke<AccountRow[]>("erp_list_accounts", { accountType, includeInactive });
export const erpCreateAccount = (payload: CreateAccountPayload) => invoke<string>("erp_create_account", { payload });
export const erpUpdateAccount = (payload: UpdateAccountPayload) =>
  invoke<unknown>("erp_update_account", { payload });
export const erpDeleteAccount = (accountId: string) => invoke<unknown>("erp_delete_account", { accountId });
export const erpBulkDeleteAccounts = (accountIds: string[]) => invoke<unknown>("erp_bulk_delete_accounts", { accountIds });
export const erpReactivateAccount = (accountId: string) => invoke<unknown>("erp_reactivate_account", { accountId });
export const erpGetAccountStatement = (accountId: string) =>
  invoke<StatementRow[]>("erp_get_account_statement", { accountId });
export const erpRecordAccountPayment = (payload: AccountPaymentPayload) =>
  invoke<string>("erp_record_account_payment", { payload });

// ---- treasury ----
export const erpListCashBankAccounts = () => invoke<CashBankAccountRow[]>("erp_list_cash_bank_accounts");
export const erpCreateCashBankAccount = (payload: CashBankAccountPayload) =>
  invoke<CashBankAccountRow>("erp_create_cash_bank_account", { payload });
export const erpDeleteCashBankAccount = (accountId: string) => invoke<unknown>("erp_delete_cash_bank_account", { accountId });
export const erpListExpenseCategories = () => invoke<ExpenseCategoryRow[]>("erp_list_expense_categories");
export const erpListExpenses = (limit: number) => invoke<ExpenseRow[]>("erp_list_expenses", { limit });
export const erpRecordExpense = (input: ExpenseInput) => invoke<string>("erp_record_expense", { ...input });
export const erpDeleteExpense = (expenseId: string) => invoke<unknown>("erp_delete_expense", { expenseId });

// ---- reports ----
export const erpGetDashboardMetrics = () => invoke<DashboardMetrics>("erp_get_dashboard_metrics");
export const erpGetMonthFinancials = () => invoke<MonthFinancials>("erp_get_month_financials");
