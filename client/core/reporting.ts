// Error-reporting call sites; the reporting service is attached by the analytics layer.
export interface ReportContext {
  tags?: Record<string, string>;
  contexts?: Record<string, Record<string, unknown>>;
}

export interface ReportingSink {
  init(): void;
  capture(error: unknown, ctx?: ReportContext): void;
}

let sink: ReportingSink | null = null;
let initialised = false;

export function setReportingSink(s: ReportingSink): void {
  sink = s;
  if (initialised) s.init();
}

export function initErrorReporting(): void {
  initialised = true;
  sink?.init();
}

export function reportError(error: unknown, ctx?: ReportContext): void {
  try {
    sink?.capture(error, ctx);
  } catch {
    // reporting must never break the caller
  }
}
