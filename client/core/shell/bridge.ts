// The one place that touches the shell's command bridge (window.__VEKO__).
import type { VekoBridge, VekoChannel, VekoEvent } from '../../../shell/bridge/bridge';

export type { VekoChannel, VekoEvent };
export type CommandArgs = Record<string, unknown>;

/** The part of the shell's bridge the interface relies on (tests supply fakes of it). */
export interface ShellBridge {
  invoke(cmd: string, args?: CommandArgs): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback?(id: number): void;
  Channel?: VekoBridge['Channel'];
}

/** Raised when no usable bridge exists, so callers can fall back to web behaviour. */
export class BridgeUnavailableError extends Error {
  override name = 'BridgeUnavailableError';
  constructor() {
    super('Desktop shell bridge is not available');
  }
}

let override: ShellBridge | null | undefined;

/** Tests install a fake bridge here; pass undefined to go back to the window's marker. */
export function setBridgeForTests(bridge: ShellBridge | null | undefined): void {
  override = bridge;
}

export function getBridge(): ShellBridge | null {
  if (override !== undefined) return override;
  const marker: Partial<VekoBridge> | undefined = typeof window !== 'undefined' ? window.__VEKO__ : undefined;
  if (marker && typeof marker.invoke === 'function' && typeof marker.transformCallback === 'function') {
    return marker as ShellBridge;
  }
  return null;
}

export function hasBridge(): boolean {
  return getBridge() !== null;
}

function toError(e: unknown): Error {
  if (e instanceof Error) return e;
  if (typeof e === 'string') return new Error(e);
  if (e && typeof e === 'object' && 'message' in e && typeof (e as { message: unknown }).message === 'string') {
    return new Error((e as { message: string }).message);
  }
  return new Error(String(e));
}

/** Sends one command; a refusal rejects with the shell's error text as an Error. */
export async function invoke<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const bridge = getBridge();
  if (!bridge) throw new BridgeUnavailableError();
  try {
    return (await bridge.invoke(cmd, args)) as T;
  } catch (e) {
    throw toError(e);
  }
}

export function registerCallback(fn: (payload: unknown) => void, once = false): number {
  const bridge = getBridge();
  if (!bridge) throw new BridgeUnavailableError();
  return bridge.transformCallback(fn, once);
}

/** An ordered message stream to pass as a command argument; null outside the shell. */
export function createChannel<T>(onmessage: (message: T) => void): VekoChannel<T> | null {
  const Channel = getBridge()?.Channel;
  return Channel ? new Channel<T>(onmessage) : null;
}

export function unregisterCallback(id: number): void {
  getBridge()?.unregisterCallback?.(id);
}

/** Commands work with the main window only. */
export const MAIN_WINDOW = 'main';
