export { type Loaded, useLoaded } from "./useLoaded";
export { LoadError } from "./LoadError";
