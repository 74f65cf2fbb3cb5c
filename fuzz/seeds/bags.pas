// Seed for the host classes of fuzz_script (TBag, TSortedBag).
var B, C: TBag; S: TSortedBag; X: TObject; K: TClass; t: string; n: Integer;
begin
  B := TBag.Create;
  C := TSortedBag.Create;
  try
    B.Add('one'); n := B.Add('two');
    B[0] := B.Items[1] + IntToStr(B.Count);
    B.Partner := C;
    C.Partner := B;
    if C is TSortedBag then S := C as TSortedBag;
    X := S;
    K := TSortedBag;
    if X.InheritsFrom(K) and X.ClassNameIs('TSortedBag') then t := X.ClassName;
    t := '....';
    B.Fill(t, 3);
    with B do begin Add(t); Items[Count - 1] := 'w'; end;
    try B[9] := 'x'; except on E: EListError do t := E.Message; end;
  finally
    FreeAndNil(B);
    C.Free;
  end;
  try C.Add('after free'); except on E: EAccessViolation do t := E.Message; end;
  if Assigned(B) or (B <> nil) then n := 0;
end.
