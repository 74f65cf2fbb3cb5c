// sorting 20,000 records by key with a quicksort
type
  TItem = record
    key: Integer;
    id: Integer;
    name: string;
  end;
  TItems = array of TItem;

var
  seed: Integer;

function NextRandom: Integer;
begin
  seed := (seed * 1103515245 + 12345) and $7FFFFFFF;
  Result := seed;
end;

procedure QuickSort(var a: TItems; lo, hi: Integer);
var
  i, j, pivot: Integer;
  t: TItem;
begin
  while lo < hi do
  begin
    i := lo;
    j := hi;
    pivot := a[(lo + hi) div 2].key;
    repeat
      while a[i].key < pivot do Inc(i);
      while a[j].key > pivot do Dec(j);
      if i <= j then
      begin
        t := a[i];
        a[i] := a[j];
        a[j] := t;
        Inc(i);
        Dec(j);
      end;
    until i > j;
    if j - lo < hi - i then
    begin
      QuickSort(a, lo, j);
      lo := i;
    end
    else
    begin
      QuickSort(a, i, hi);
      hi := j;
    end;
  end;
end;

procedure Run(n: Integer);
var
  items: TItems;
  i: Integer;
  ok: Boolean;
begin
  seed := 42;
  SetLength(items, n);
  for i := 0 to n - 1 do
  begin
    items[i].key := NextRandom mod 1000000;
    items[i].id := i;
    items[i].name := 'item';
  end;
  QuickSort(items, 0, n - 1);
  ok := True;
  for i := 1 to n - 1 do
    if items[i - 1].key > items[i].key then ok := False;
  if ok then WriteLn('sorted ' + IntToStr(items[0].key) + ' ' + IntToStr(items[n - 1].key))
  else WriteLn('not sorted');
end;

begin
  Run(20000);
end.
