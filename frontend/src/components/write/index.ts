export { useWriteOnce, type WriteOnce, type WriteSteps } from "./useWriteOnce";
