// Grid geometry shared by the dashboard, workspaces and templates.
export interface LayoutItem {
  i: string;
  x: number;
  y: number;
  w: number;
  h: number;
  minW?: number;
  minH?: number;
}

export interface LayoutSet {
  lg?: LayoutItem[];
  md?: LayoutItem[];
  sm?: LayoutItem[];
}

export type Breakpoint = 'lg' | 'md' | 'sm';
