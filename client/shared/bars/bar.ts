// The one price bar every chart, table and calculation reads.
export interface Bar {
  /** Unix seconds. */
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
  /** Absent when the source reports none. */
  volume?: number;
}

export type BarRange = '1D' | '1W' | '1M' | '3M' | '1Y' | '5Y';
