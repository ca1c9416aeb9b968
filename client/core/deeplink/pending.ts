// The pending attribution token: in memory, mirrored in local storage so it survives until
// the claim after the next sign-in takes it.
import { ATTRIBUTION_PENDING_TOKEN_KEY } from '../persist/keys';

let memory: string | null = null;

function storage(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function setPendingAttributionToken(token: string): void {
  memory = token;
  try {
    storage()?.setItem(ATTRIBUTION_PENDING_TOKEN_KEY, token);
  } catch {
    // the memory copy still works
  }
}

export function peekPendingAttributionToken(): string | null {
  if (memory) return memory;
  try {
    return storage()?.getItem(ATTRIBUTION_PENDING_TOKEN_KEY) || null;
  } catch {
    return null;
  }
}

/** Reads and clears both copies. */
export function takePendingAttributionToken(): string | null {
  const token = peekPendingAttributionToken();
  memory = null;
  try {
    storage()?.removeItem(ATTRIBUTION_PENDING_TOKEN_KEY);
  } catch {
    // nothing stored to clear
  }
  return token;
}

/** Test hook: forgets the memory copy, as a new run would. */
export function resetPendingTokenMemory(): void {
  memory = null;
}
