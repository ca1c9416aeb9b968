// Section definitions of this family, in catalogue order (build each with `section({...})`).
import type { AnySectionDef } from '../../asset/types';

export const stockSections: AnySectionDef[] = [];
