import { describe, expect, it } from "vitest";
import type { AccountRow, ProductListRow } from "../../src/bridge/types";
import {
  checkCloudCustomer,
  checkCloudProduct,
  cloudTimeMs,
  isLiveRecord,
  kurusToTl,
  localCustomerToFirestore,
  localProductToFirestore,
  tlToKurus,
  vatBasisPoints,
} from "../../src/lib/cloudRecords";

describe("kuruş ↔ lira", () => {
  it.each<[unknown, number]>([
    [0, 0],
    [12345, 123.45],
    [-5, -0.05],
    [1999.6, 20],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    ["1000", 0],
    [null, 0],
  ])("kurusToTl(%s) = %s", (k, tl) => {
    expect(kurusToTl(k)).toBe(tl);
  });

  it.each<[unknown, number]>([
    [null, 0],
    [undefined, 0],
    [12.5, 1250],
    [0.1 + 0.2, 30],
    [-3.456, -346],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [" 12,50 ", 1250],
    ["1 234,5", 123450],
    ["12.5", 1250],
    ["1.234,56", 0],
    ["", 0],
    ["   ", 0],
    ["abc", 0],
    ["1e309", 0],
    [true, 0],
  ])("tlToKurus(%j) = %s", (tl, k) => {
    expect(tlToKurus(tl)).toBe(k);
  });
});

describe("VAT percent ↔ basis points", () => {
  it.each<[unknown, number]>([
    [18, 1800],
    [20, 2000],
    [8, 800],
    [1, 100],
    [10, 1000],
    [0, 0],
    [0.5, 50],
    [100, 10000],
    [100.4, 100],
    [101, 101],
    [1800, 1800],
    [2000, 2000],
    [undefined, 2000],
    [null, 2000],
    ["", 2000],
    ["18", 1800],
    ["yüzde on", 2000],
    [-5, 2000],
    [Number.NaN, 2000],
    [Number.POSITIVE_INFINITY, 2000],
    [{}, 2000],
  ])("vatBasisPoints(%j) = %s", (v, bps) => {
    expect(vatBasisPoints(v)).toBe(bps);
  });
});

describe("cloud forms of local rows", () => {
  const now = new Date("2025-03-01T10:00:00.000Z");
  const product: ProductListRow = {
    id: "p-1",
    code: "URN-1",
    name: "Keten Gömlek",
    vat_rate: 1000,
    purchase_price: 20000,
    sale_price: 45990,
    total_stock: -2,
    min_stock_level: 3,
    is_active: true,
    barcode: null,
    created_at: 1_700_000_000,
    updated_at: 1_700_000_600,
  };

  it("makes a cloud product with lira, a percentage and ISO times", () => {
    expect(localProductToFirestore(product, now)).toEqual({
      id: "p-1",
      name: "Keten Gömlek",
      barcode: "URN-1",
      price: 459.9,
      costPrice: 200,
      stock: 0,
      category: "Genel",
      unit: "Adet",
      minStock: 3,
      vatRate: 10,
      imageUrl: null,
      isActive: true,
      deletedAt: null,
      createdAt: "2023-11-14T22:13:20.000Z",
      updatedAt: "2023-11-14T22:23:20.000Z",
    });
    const bare = localProductToFirestore(
      { ...product, is_active: false, purchase_price: undefined, updated_at: null, created_at: undefined },
      now,
    );
    expect(bare).toMatchObject({ costPrice: 0, isActive: false, deletedAt: now.toISOString(), createdAt: now.toISOString() });
  });

  it("makes a cloud account whose change time is its last change, keys in order", () => {
    const row: AccountRow = {
      id: "acc-1",
      account_type: "SUPPLIER",
      code: "",
      name: "Çınar Tekstil",
      tax_office: null,
      tax_number: null,
      address: null,
      phone: "",
      email: "c@t.com",
      credit_limit: 150000,
      current_balance: -70050,
      is_active: true,
      created_at: 1_700_000_000,
      updated_at: 1_700_003_600,
    };
    const c = localCustomerToFirestore(row, now);
    expect(Object.keys(c)).toEqual([
      "id",
      "name",
      "accountType",
      "phone",
      "email",
      "address",
      "taxOffice",
      "taxNumber",
      "balance",
      "creditLimit",
      "isActive",
      "deletedAt",
      "createdAt",
      "updatedAt",
    ]);
    expect(c).toMatchObject({ phone: null, email: "c@t.com", balance: -700.5, creditLimit: 1500, updatedAt: "2023-11-14T23:13:20.000Z" });
    expect(Object.keys(localCustomerToFirestore({ ...row, code: "C-1" }, now))[2]).toBe("code");
  });
});

describe("cloud times and live records", () => {
  it.each<[unknown, number]>([
    ["2025-01-01T00:00:00.000Z", 1735689600000],
    [1735689600000, 1735689600000],
    ["dün", 0],
    [null, 0],
    [Number.NaN, 0],
  ])("cloudTimeMs(%j) = %s", (v, ms) => {
    expect(cloudTimeMs(v)).toBe(ms);
  });

  it.each<[unknown, boolean]>([
    [{ name: "a" }, true],
    [{ name: "a", isActive: false }, false],
    [{ name: "a", deletedAt: "2025-01-01" }, false],
    [{ name: "a", deletedAt: null }, true],
    [null, false],
    [[], false],
    ["x", false],
  ])("isLiveRecord(%j) = %s", (r, live) => {
    expect(isLiveRecord(r)).toBe(live);
  });
});

describe("checks before the core", () => {
  const huge = "x".repeat(10 * 1024 * 1024);
  it.each<[string, Record<string, unknown>, string | null]>([
    ["a plain record", { id: "p", name: "Gömlek", price: 12.5, costPrice: "7,25", stock: 3 }, null],
    ["a price that is not a number", { name: "G", price: Number.NaN }, "Satış fiyatı geçerli bir tutar değil"],
    ["an infinite price text", { name: "G", price: "1e309" }, "Satış fiyatı geçerli bir tutar değil"],
    ["a price text that is no amount", { name: "G", price: "on lira" }, "Satış fiyatı geçerli bir tutar değil"],
    ["a negative price", { name: "G", price: -1 }, "Satış fiyatı negatif olamaz"],
    ["a negative cost", { name: "G", buyPrice: -0.01 }, "Alış fiyatı negatif olamaz"],
    ["a price beyond any shop", { name: "G", price: 1e15 }, "Satış fiyatı izin verilen sınırın dışında"],
    ["a 10 MB name", { name: huge }, "Ürün adı çok uzun (10485760 karakter, en çok 300)"],
    ["a 10 MB barcode", { name: "G", barcode: huge }, "Barkod çok uzun (10485760 karakter, en çok 100)"],
    ["a blank name", { name: "   " }, "Ürün adı eksik"],
    ["a name that is an object", { name: { a: 1 } }, "Ürün adı metin değil"],
    ["a stock that is not finite", { name: "G", stock: Number.POSITIVE_INFINITY }, "Stok geçerli bir sayı değil"],
  ])("product: %s", (_n, record, reason) => {
    const r = checkCloudProduct(record);
    if (reason === null) {
      expect(r).toEqual({
        ok: true,
        value: expect.objectContaining({ id: "p", priceKurus: 1250, costKurus: 725, stock: 3, vatBps: 2000 }),
      });
    } else {
      expect(r).toEqual({ ok: false, reason });
    }
  });

  it.each<[string, Record<string, unknown>, string | Record<string, unknown>]>([
    ["a plain account", { name: "Ayşe", balance: "-12,5", creditLimit: 100 }, { balanceKurus: -1250, creditLimitKurus: 10000 }],
    ["a negative limit counts as none above zero", { name: "Ayşe", creditLimit: -5 }, { creditLimitKurus: 0 }],
    ["no limit", { name: "Ayşe", accountType: "SUPPLIER" }, { creditLimitKurus: null, supplier: true }],
    ["an infinite balance", { name: "Ayşe", balance: Number.NEGATIVE_INFINITY }, "Bakiye geçerli bir tutar değil"],
    ["a 10 MB address", { name: "Ayşe", address: huge }, "Adres çok uzun (10485760 karakter, en çok 1000)"],
  ])("account: %s", (_n, record, expected) => {
    const r = checkCloudCustomer(record);
    if (typeof expected === "string") expect(r).toEqual({ ok: false, reason: expected });
    else expect(r).toEqual({ ok: true, value: expect.objectContaining(expected) });
  });
});
