// Tagged log lines; "[Veko:{area}]" debug lines only when local storage "veko.debug" is "1".
export function debugEnabled(): boolean {
  try {
    return globalThis.localStorage?.getItem('veko.debug') === '1';
  } catch {
    return false;
  }
}

export function vekoDebug(area: string, ...args: unknown[]): void {
  if (debugEnabled()) console.debug(`[Veko:${area}]`, ...args);
}

export function vekoInfo(area: string, ...args: unknown[]): void {
  console.info(`[Veko:${area}]`, ...args);
}

export function vekoWarn(area: string, ...args: unknown[]): void {
  console.warn(`[Veko:${area}]`, ...args);
}
