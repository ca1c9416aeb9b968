// The news section: every kind, at the panel's foot below the notes.
import { ASSET_TYPES } from '../../../shared/asset/assetRef';
import { section, type AnySectionDef } from '../../asset/types';
import { NewsSection } from './NewsSection';
import { selectNews } from './select';

export const newsSections: AnySectionDef[] = [section({ id: 'news', kinds: ASSET_TYPES, column: 'foot', select: selectNews, view: NewsSection })];
