// The routes of the main window. A page lives in src/pages/<page>/; add its
// row here. Routes that are replaced at once replace the history entry too.
import { Navigate, type RouteObject } from "react-router";
import { MainLayout } from "./components/layout/MainLayout";
import AccountsPage from "./pages/accounts/AccountsPage";
import FinancePage from "./pages/finance/FinancePage";
import GuidePage from "./pages/guide/GuidePage";
import InventoryPage from "./pages/inventory/InventoryPage";
import InvoicesPage from "./pages/invoices/InvoicesPage";
import PosPage from "./pages/pos/PosPage";
import ReportsPage from "./pages/reports/ReportsPage";
import SettingsPage from "./pages/settings/SettingsPage";

const redirect = (to: string) => <Navigate to={to} replace />;

export const mainRoutes: RouteObject[] = [
  {
    path: "/",
    element: <MainLayout />,
    children: [
      { index: true, element: redirect("/inventory") },
      { path: "inventory/*", element: <InventoryPage /> },
      { path: "accounts/*", element: <AccountsPage /> },
      { path: "invoices/*", element: <InvoicesPage /> },
      { path: "finance/*", element: <FinancePage /> },
      { path: "cheques/*", element: redirect("/finance") },
      { path: "reports/*", element: <ReportsPage /> },
      { path: "pos/*", element: <PosPage /> },
      { path: "settings/*", element: <SettingsPage /> },
      { path: "guide/*", element: <GuidePage /> },
      { path: "*", element: redirect("/inventory") },
    ],
  },
];
