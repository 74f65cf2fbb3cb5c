var K: TClass;
begin
  K := TObject;
  if K.InheritsFrom(5) then ;
  Write(K.Nothing);
  K.Free;
end.
// expect error: [Error] (4:21): Class type expected
// expect error: [Error] (5:11): Unknown identifier 'Nothing'
// expect error: [Error] (6:5): 'Free' needs an object of class TObject, not a class reference
