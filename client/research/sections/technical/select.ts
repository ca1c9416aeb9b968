// The selectors of this family: what each section draws, or null when it is absent.
import type { Bar } from '../../../shared/bars/bar';
import type { PanelState } from '../../asset/types';
import { performance, readStructure, readTechSummary, type MarketStructure, type Performance, type TechSummary } from './model';

export interface TechnicalData {
  summary: TechSummary | null;
  price: number;
  loading: boolean;
  unavailable: boolean;
}

export function selectTechnical(state: PanelState): TechnicalData | null {
  const summary = readTechSummary(state.sources.technicalSummary);
  const unavailable = !summary && state.unavailable.technicalSummary === true;
  const loading = !summary && !unavailable && state.loading.technicalSummary === true;
  if (!summary && !unavailable && !loading) return null;
  return { summary, price: state.quote?.price ?? 0, loading, unavailable };
}

export interface StructureData {
  structure: MarketStructure;
  /** The live price, else the structure's own. */
  reference: number | null;
  bars: readonly Bar[];
}

export function selectStructure(state: PanelState): StructureData | null {
  const structure = readStructure(state.sources.marketStructure, state.bars);
  if (!structure) return null;
  const live = state.quote?.price ?? 0;
  return { structure, reference: live > 0 ? live : structure.currentPrice, bars: state.bars };
}

export function selectPerformance(state: PanelState): Performance | null {
  return state.quote ? performance(state.bars, state.quote.price) : null;
}
