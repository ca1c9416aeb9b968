// The object the shell installs on the interface's window before any page script runs.
// Its presence means "running inside the desktop shell".

export interface VekoChannel<T = unknown> {
  readonly id: number;
  /** Receives messages strictly in the order the shell sent them. */
  onmessage: (message: T) => void;
  /** Serialises to the channel reference the shell expects ("__CHANNEL__:{id}"). */
  toJSON(): string;
}

export interface VekoBridge {
  /**
   * Calls "plugin:{component}|{command}" with one JSON object. Resolves with the command's
   * result; rejects with the shell's error text (a string), e.g. a refusal
   * "command plugin:fs|read_file not allowed on window main", "not supported on this platform",
   * or "resource id {n} is invalid" for a stale handle.
   */
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Registers fn under a numeric id for the shell to call (events, callbacks). */
  transformCallback<T = unknown>(fn: (payload: T) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  Channel: new <T = unknown>(onmessage?: (message: T) => void) => VekoChannel<T>;
}

/** What an event handler registered with "plugin:event|listen" receives. */
export interface VekoEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

declare global {
  interface Window {
    __VEKO__?: VekoBridge;
  }
}
