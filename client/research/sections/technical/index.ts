// Section definitions of this family, in catalogue order.
import { ASSET_TYPES } from '../../../shared/asset/assetRef';
import { section, type AnySectionDef } from '../../asset/types';
import { PerformanceSection } from './PerformanceSection';
import { selectPerformance, selectStructure, selectTechnical } from './select';
import { StructureSection } from './StructureSection';
import { TechnicalSection } from './TechnicalSection';

const ALL = ASSET_TYPES;

export const technicalSections: AnySectionDef[] = [
  section({ id: 'market-structure', kinds: ALL, column: 'market', button: 'market-structure', select: selectStructure, view: StructureSection }),
  section({ id: 'technical', kinds: ALL, column: 'market', anchor: 'technicals', button: 'technical', select: selectTechnical, view: TechnicalSection }),
  section({ id: 'performance', kinds: ALL, column: 'market', button: 'performance', select: selectPerformance, view: PerformanceSection }),
];
