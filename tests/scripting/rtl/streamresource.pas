// TResourceStream: programs here carry no resources, so creating one is a
// runtime error that leaves no object behind.
var R: TResourceStream; S: TStream;
begin
  R := nil;
  try
    R := TResourceStream.Create(0, 'LOGO', 'RCDATA');
  except
    on E: EResNotFound do Write(E.ClassName + ': ' + E.Message);
  end;
  if R = nil then Write('nothing assigned');
  try
    S := TResourceStream.CreateFromID(0, 101, 'RCDATA');
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
  R := TResourceStream.Create(0, 'Missing', 'RCDATA');
  Write('not reached');
end.
// expect: EResNotFound: Resource LOGO not found
// expect: nothing assigned
// expect: EResNotFound: Resource 101 not found
// expect runtime error: Resource Missing not found
