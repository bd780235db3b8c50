// The cloud project configuration: the built-in object of the build, with a
// stored copy laid over it (stored keys win).
import { BUILT_IN_CLOUD } from "../config";
import { KEYS } from "./keys";
import { isPlainObject, readJson, type StoredWrite, writeJson } from "./storage";

export interface CloudProjectConfig {
  apiKey: string;
  authDomain: string;
  databaseURL: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
  artifactDocId: string;
  uid: string;
}

export function builtInConfig(): CloudProjectConfig {
  return { ...BUILT_IN_CLOUD };
}

export function loadConfig(): CloudProjectConfig {
  const stored = readJson(KEYS.cloudConfig);
  const base = builtInConfig();
  if (!isPlainObject(stored)) return base;
  const out: Record<string, unknown> = { ...base };
  for (const [k, v] of Object.entries(stored)) out[k] = v;
  return out as unknown as CloudProjectConfig;
}

export function saveConfig(config: CloudProjectConfig): StoredWrite {
  return writeJson(KEYS.cloudConfig, config);
}
