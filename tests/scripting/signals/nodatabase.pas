// Compiled without databases: literal names cannot be checked, events
// warn, and every signal routine says at run time that none is loaded.
// databases:
// frame: 100 8 10 27 EC 64 00 00 C0 3F
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write('never');
end;

procedure OnMessage(msg: TScriptMsg);
begin
  Write('[' + MessageName(msg) + '] ' + BoolToStr(HasSignal(msg, 'EngineSpeed'), True));
  try
    Write(FloatToStr(GetSignal(msg, 'EngineSpeed')));
  except
    on E: Exception do Write(E.Message);
  end;
  try
    msg := NewMessage('EngineData');
  except
    on E: Exception do Write(E.Message);
  end;
end;
// expect warning: [Warning] (5:11): no signal database is loaded for 'OnMessage_EngineData'
// expect: [] False
// expect: GetSignal: no signal database is loaded
// expect: NewMessage: no signal database is loaded
