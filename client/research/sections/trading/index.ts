// The trading data section: every kind, first in the market column.
import { ASSET_TYPES } from '../../../shared/asset/assetRef';
import { section, type AnySectionDef } from '../../asset/types';
import { selectTrading } from './select';
import { TradingDataSection } from './TradingDataSection';

export const tradingSections: AnySectionDef[] = [
  section({ id: 'trading', kinds: ASSET_TYPES, column: 'market', button: 'trading-setup', select: selectTrading, view: TradingDataSection }),
];
